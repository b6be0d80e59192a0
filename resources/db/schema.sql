-- Template database, schema version 5.
-- The program reads every table with "select *" and addresses columns by name,
-- so the column names below are the contract; their letter case does not matter.
-- The texts the program compares (Title, Note, csName) ignore letter case, as Jet's did.

CREATE TABLE ModList (
    TabID       INTEGER PRIMARY KEY AUTOINCREMENT,
    Title       TEXT    DEFAULT '' COLLATE NOCASE,
    Hide        INTEGER,                 -- not 0: left out of the main window's list; null counts as 0
    iSort       INTEGER DEFAULT 0,
    Width       INTEGER DEFAULT 240,  -- card size, mm
    Height      INTEGER DEFAULT 170,
    Left        INTEGER DEFAULT 0,    -- whole-print offsets, print units
    Top         INTEGER DEFAULT 0,
    Zoom        NUMERIC DEFAULT 0,
    sDefPrinter TEXT    DEFAULT '',
    PicName     TEXT    DEFAULT '',
    HV          INTEGER DEFAULT 0,    -- 1: print in landscape
    Version     INTEGER NOT NULL DEFAULT 0,  -- raised by every write of the row or its items
    VersionBy   TEXT,                 -- the computer of that write
    VersionAt   TEXT,                 -- and its time, yyyy-MM-dd hh:mm:ss
    Sheet       TEXT    DEFAULT ''    -- standard paper the card is fed on, at its top-left; '': the card's own
);

CREATE TABLE ModItems (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    TabID         INTEGER,
    Note          TEXT    DEFAULT '' COLLATE NOCASE,  -- item code, also the control's name
    Text          TEXT    DEFAULT '',  -- the item's label
    iContrlType   INTEGER DEFAULT 0,
    iType         INTEGER DEFAULT 0,
    x1            INTEGER DEFAULT 0,   -- print position, print units
    y1            INTEGER DEFAULT 0,
    x2            INTEGER DEFAULT 0,   -- control position on the picture, pixels
    y2            INTEGER DEFAULT 0,
    Width         INTEGER DEFAULT 100,
    Height        INTEGER DEFAULT 20,
    hidden        INTEGER,                      -- null counts as 0
    FontName      TEXT    DEFAULT '宋体',
    FontSize      INTEGER DEFAULT 12,
    FontBold      INTEGER DEFAULT 0,
    FontItalic    INTEGER DEFAULT 0,
    FontUnderLine INTEGER DEFAULT 0,
    FontColor     TEXT
);
CREATE INDEX ModItems_TabID ON ModItems (TabID, id);

CREATE TABLE ModItemLib (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    sort        INTEGER DEFAULT 0,
    Note        TEXT    COLLATE NOCASE,
    Text        TEXT    DEFAULT '',
    Hint        TEXT    DEFAULT '',
    iType       INTEGER DEFAULT 0,
    iContrlType INTEGER DEFAULT 0
);

CREATE TABLE CSB (
    csTag  INTEGER,
    csName TEXT    COLLATE NOCASE,
    csText TEXT,
    csValue,
    csBZ
);
CREATE INDEX CSB_Tag_Name ON CSB (csTag, csName);

-- The templates' background pictures, for the template server; the file's program
-- folder keeps them in "Img/".
CREATE TABLE ModPictures (
    PicName TEXT PRIMARY KEY,
    Picture BLOB NOT NULL
) WITHOUT ROWID;

PRAGMA user_version = 5;
