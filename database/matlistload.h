#pragma once

class DbConnection;
struct MatListFile;

struct MatListLoadCount
{
    int added = 0;
    int updated = 0;     // materials whose values differed
    int removed = 0;
    int unchanged = 0;
};

// Brings the material master (MATLIST) to the file's materials in one transaction: a material of
// a new MatNo is added, a known one updated in the file's columns where a value differs (every
// row of that MatNo), one already equal left alone; materials not in the file are deleted only
// when removeOthers. Text compares exactly, numbers as numbers. Throws ZhqError (the database's
// failure) with nothing changed.
MatListLoadCount LoadMatList(DbConnection &conn, const MatListFile &file, bool removeOthers);
