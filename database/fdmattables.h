#pragma once
#include "database/matrecords.h"

class DbConnection;

// Insert one row over conn with the dialect of the station state (DBNowFunc, DBIdentitySQL,
// DBDateQuote; the values as in movementsql.h and ordersql.h), and read the new row number back
// into rec.RNo. False on any failure: ADD_MATIO
// reports it (ErrReport "ADD_MATIO"), ADD_MATORDER only logs it (ErrLog "ADD_MATORDER"); the
// caller shows its own message. A row inserted before the number read failed stays, unless
// the caller holds a DbTransaction.
bool ADD_MATIO(MatIORecord &rec, DbConnection &conn);
bool ADD_MATORDER(MatOrderRecord &rec, DbConnection &conn);
