-- Menu database: users and the rights of their groups per application and program (SQLite).
-- Flags are 'Y' or 'N'. Safe to run again.

CREATE TABLE IF NOT EXISTS ID_User (
    UserID       VARCHAR(20)  NOT NULL PRIMARY KEY,
    UserName     VARCHAR(50),
    GrpID        VARCHAR(20)  NOT NULL,
    FileDate     DATETIME
);

CREATE TABLE IF NOT EXISTS ID_Right (
    GrpID        VARCHAR(20)  NOT NULL,
    APID         VARCHAR(20)  NOT NULL,
    ProgID       VARCHAR(20)  NOT NULL,
    RFlag        VARCHAR(1),
    AFlag        VARCHAR(1),
    QFlag        VARCHAR(1),
    UFlag        VARCHAR(1),
    DFlag        VARCHAR(1),
    PFlag        VARCHAR(1),
    PRIMARY KEY (GrpID, APID, ProgID)
);
