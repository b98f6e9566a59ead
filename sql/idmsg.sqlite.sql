-- Message catalogue shared by the store's programs: texts by message id (SQLite stand-in of
-- the Access file). MsgText may hold the placeholders %%1, %%2 and %%3. Safe to run again.

CREATE TABLE IF NOT EXISTS Msg (
    MsgID        VARCHAR(30)  NOT NULL PRIMARY KEY COLLATE NOCASE,
    MsgText      VARCHAR(255)
);
