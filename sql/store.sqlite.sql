-- Store database tables used by ZHQ701 (SQLite). Safe to run again on an existing database.
-- Quantities are decimal and may be fractional or negative; dates are stored as
-- 'YYYY/MM/DD HH:MM:SS' text, a date alone at midnight.

CREATE TABLE IF NOT EXISTS MATLIST (
    RNo          INTEGER PRIMARY KEY AUTOINCREMENT,
    MatNo        VARCHAR(20)  NOT NULL,
    MatName      VARCHAR(50)  NOT NULL,
    MatUnit      VARCHAR(10),
    MatType      VARCHAR(20),
    MatPrice     NUMERIC(18,4) DEFAULT 0,
    SafeQty      NUMERIC(18,4) DEFAULT 0,
    StandardQty  NUMERIC(18,4) DEFAULT 0,
    Remark       VARCHAR(100),
    FileDate     DATETIME,
    UpdDate      DATETIME
);
CREATE INDEX IF NOT EXISTS IX_MATLIST_MatNo ON MATLIST (MatNo);

CREATE TABLE IF NOT EXISTS MATIO (
    RNo          INTEGER PRIMARY KEY AUTOINCREMENT,
    OPDate       DATETIME     NOT NULL,
    MatIONo      VARCHAR(8),
    MatNo        VARCHAR(20),
    MatName      VARCHAR(50),
    MatUnit      VARCHAR(10),
    MatType      VARCHAR(20),
    MatPrice     NUMERIC(18,4),
    InQty        NUMERIC(18,4),
    SInQty       NUMERIC(18,4),
    SOutQty      NUMERIC(18,4),
    ScrapQty     NUMERIC(18,4),
    Remark       VARCHAR(100),
    StoreID      VARCHAR(20),
    FileDate     DATETIME,
    UpdDate      DATETIME
);
CREATE INDEX IF NOT EXISTS IX_MATIO_Day ON MATIO (OPDate, StoreID, MatName);

CREATE TABLE IF NOT EXISTS MATORDER (
    RNo          INTEGER PRIMARY KEY AUTOINCREMENT,
    StoreID      VARCHAR(20),
    OrderDate    DATETIME     NOT NULL,
    OrderNo      VARCHAR(8),
    MatNo        VARCHAR(20),
    MatName      VARCHAR(50),
    Qty          NUMERIC(18,4),
    MatPrice     NUMERIC(18,4),
    Remark       VARCHAR(100),
    FileDate     DATETIME,
    UpdDate      DATETIME
);
CREATE INDEX IF NOT EXISTS IX_MATORDER_Day ON MATORDER (OrderDate, StoreID, MatName);

CREATE TABLE IF NOT EXISTS xxPARAM (
    ParamID      VARCHAR(30)  NOT NULL PRIMARY KEY,
    ParamValue   VARCHAR(255),
    FileDate     DATETIME,
    UpdDate      DATETIME
);

CREATE TABLE IF NOT EXISTS xxCode (
    CodeType     VARCHAR(20)  NOT NULL,
    Code         VARCHAR(20)  NOT NULL,
    Dscp         VARCHAR(50),
    PRIMARY KEY (CodeType, Code)
);

-- Member points of the point-of-sale; the start-up check adds OldVIPNo when it is missing.
CREATE TABLE IF NOT EXISTS vippointi (
    RNo          INTEGER PRIMARY KEY AUTOINCREMENT,
    VIPNo        VARCHAR(15)  NOT NULL,
    OPDate       DATETIME,
    CheckNo      VARCHAR(20),
    Points       NUMERIC(18,4) DEFAULT 0,
    Remark       VARCHAR(100),
    FileDate     DATETIME
);
