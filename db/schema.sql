-- Tables and views of a Taliron installation database (SQLite).
--
-- Declared types tell the program what a column holds:
--   INTEGER, FLOAT (double), CURRENCY (money, 4 decimals), BOOLEAN (0/1),
--   DATETEXT (date/time as 'yyyy-mm-dd hh:nn:ss', midnight for a date),
--   TEXT, LONGTEXT (text of any length), BLOB.
-- Keys are autonumbers that are never reused. Text key columns compare
-- without regard to case.

CREATE TABLE Settings (
  [Key]   TEXT COLLATE NOCASE,
  [Value] TEXT
);
CREATE INDEX Settings_Key ON Settings ([Key]);

CREATE TABLE Users (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Name       TEXT COLLATE NOCASE,
  Password   TEXT,
  acPost     BOOLEAN DEFAULT 0,
  acSettings BOOLEAN DEFAULT 0
);
CREATE INDEX Users_Name ON Users (Name);

CREATE TABLE Accounts (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Designation TEXT COLLATE NOCASE,
  Balance     CURRENCY,
  BalanceDate DATETEXT
);
CREATE INDEX Accounts_Designation ON Accounts (Designation);

CREATE TABLE Documents (
  ID            INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountID     INTEGER,
  DocClass      INTEGER DEFAULT 0,
  Direction     INTEGER DEFAULT 0,
  Sign          FLOAT,
  DocNumber     INTEGER,
  TheDate       DATETEXT,
  Caption       TEXT,
  Status        TEXT,
  IconName      TEXT,
  Color         INTEGER,
  ReadOnly      BOOLEAN DEFAULT 0,
  ReferenceID   TEXT COLLATE NOCASE,
  uid           TEXT COLLATE NOCASE,
  Amount        FLOAT,
  AmountRub     FLOAT,
  Currency      TEXT,
  OperType      INTEGER,
  Queue         INTEGER,
  Stp           TEXT,
  F104 TEXT, F105 TEXT, F106 TEXT, F107 TEXT, F108 TEXT, F109 TEXT, F110 TEXT,
  Uin           TEXT,
  Details       LONGTEXT,
  nazplat       TEXT,
  PaySrok       TEXT,
  Originator TEXT, OriginatorINN TEXT, OriginatorKPP TEXT, OriginatorAccount TEXT,
  OriginatorBank TEXT, OriginatorBankBIC TEXT, OriginatorBankCA TEXT,
  Beneficiary TEXT, BeneficiaryINN TEXT, BeneficiaryKPP TEXT, BeneficiaryAccount TEXT,
  BeneficiaryBank TEXT, BeneficiaryBankBIC TEXT, BeneficiaryBankCA TEXT, BeneficiaryCity TEXT,
  receivedate   TEXT,
  complydate    TEXT,
  ev            TEXT,
  evdate        DATETEXT,
  charges       TEXT,
  chargesaccount TEXT,
  Intermediary  LONGTEXT,
  PayThru       LONGTEXT,
  beneficiarybankcountrycode TEXT,
  beneficiarycountrycode     TEXT,
  codeVO        TEXT,
  dealpassport  TEXT,
  proxypositionandfio TEXT, proxyphone TEXT, proxyfax TEXT,
  OKPO          TEXT,
  Address       TEXT,
  contractdate  DATETEXT,
  contractnumber TEXT,
  valpsnumber   TEXT,
  valpsdate     TEXT,
  gtdnumber1 TEXT, gtdnumber2 TEXT, gtdnumber3 TEXT, gtdnumber4 TEXT,
  gtdcurrcode1 TEXT, gtdcurrcode2 TEXT, gtdcurrcode3 TEXT, gtdcurrcode4 TEXT,
  gtdgrossamount1 TEXT, gtdgrossamount2 TEXT, gtdgrossamount3 TEXT, gtdgrossamount4 TEXT,
  gtdbuyamount1 TEXT, gtdbuyamount2 TEXT, gtdbuyamount3 TEXT, gtdbuyamount4 TEXT,
  gtdbalance1 TEXT, gtdbalance2 TEXT, gtdbalance3 TEXT, gtdbalance4 TEXT,
  SubDocNumber  TEXT,
  SubDocDate    DATETEXT,
  subdocamount  FLOAT,
  Subdoccurrency TEXT,
  subdocdetails LONGTEXT,
  subdocvo      TEXT,
  amountsell    FLOAT,
  amountmove    FLOAT,
  accountRub TEXT, accountVal TEXT, accountFes TEXT, AccountTRA TEXT,
  uncontractDate   DATETEXT,
  uncontractNumber TEXT
);
CREATE INDEX Documents_Account ON Documents (AccountID, TheDate);
CREATE INDEX Documents_ReferenceID ON Documents (ReferenceID);

-- The documents of each account summed by the date they carry: one row per
-- account, date (as stored: midnight for the dates the program writes, so a
-- row per day), direction (-1 for a document without one) and side (Credit 1
-- for a positive Sign, the lists' "Приход"; 0 otherwise, "Расход"). The
-- totals of a documents list and the balance under it add these rows, so
-- their cost follows the days of the period, not the documents. The triggers
-- below keep them in the transaction of every write of a document, whichever
-- program or workstation makes it. Amounts are in ten-thousandths (money
-- keeps four decimals), so adding and taking away stays exact: AmountUnits
-- sums Amount, SignedUnits Amount*Sign. A document without an account or a
-- date is in no list and no balance and is not counted.
CREATE TABLE DocumentDaySums (
  AccountID   INTEGER NOT NULL,
  TheDate     DATETEXT NOT NULL,
  Direction   INTEGER NOT NULL,
  Credit      INTEGER NOT NULL,
  DocCount    INTEGER NOT NULL,
  AmountUnits INTEGER NOT NULL,
  SignedUnits INTEGER NOT NULL
);
CREATE UNIQUE INDEX DocumentDaySums_Key ON DocumentDaySums (AccountID, TheDate, Direction, Credit);

CREATE TRIGGER DocumentDaySums_Insert AFTER INSERT ON Documents
BEGIN
  INSERT INTO DocumentDaySums (AccountID, TheDate, Direction, Credit, DocCount, AmountUnits, SignedUnits)
  SELECT NEW.AccountID, NEW.TheDate, COALESCE(NEW.Direction, -1),
         COALESCE(CAST(NEW.Sign > 0 AS INTEGER), 0), 1,
         COALESCE(CAST(round(NEW.Amount * 10000) AS BIGINT), 0),
         COALESCE(CAST(round(NEW.Amount * NEW.Sign * 10000) AS BIGINT), 0)
  WHERE NEW.AccountID IS NOT NULL AND NEW.TheDate IS NOT NULL
  ON CONFLICT (AccountID, TheDate, Direction, Credit) DO UPDATE SET
    DocCount = DocumentDaySums.DocCount + excluded.DocCount,
    AmountUnits = DocumentDaySums.AmountUnits + excluded.AmountUnits,
    SignedUnits = DocumentDaySums.SignedUnits + excluded.SignedUnits;
END;

CREATE TRIGGER DocumentDaySums_Delete AFTER DELETE ON Documents
BEGIN
  UPDATE DocumentDaySums SET DocCount = DocCount - 1,
    AmountUnits = AmountUnits - COALESCE(CAST(round(OLD.Amount * 10000) AS BIGINT), 0),
    SignedUnits = SignedUnits - COALESCE(CAST(round(OLD.Amount * OLD.Sign * 10000) AS BIGINT), 0)
  WHERE AccountID = OLD.AccountID AND TheDate = OLD.TheDate
    AND Direction = COALESCE(OLD.Direction, -1)
    AND Credit = COALESCE(CAST(OLD.Sign > 0 AS INTEGER), 0);
  DELETE FROM DocumentDaySums
  WHERE AccountID = OLD.AccountID AND TheDate = OLD.TheDate
    AND Direction = COALESCE(OLD.Direction, -1)
    AND Credit = COALESCE(CAST(OLD.Sign > 0 AS INTEGER), 0) AND DocCount = 0;
END;

-- A change of what the sums are kept by moves the document from its old row
-- to its new one; other changes (status, icon, text) leave the sums alone.
CREATE TRIGGER DocumentDaySums_Update AFTER UPDATE OF AccountID, TheDate, Direction, Sign, Amount
ON Documents
BEGIN
  UPDATE DocumentDaySums SET DocCount = DocCount - 1,
    AmountUnits = AmountUnits - COALESCE(CAST(round(OLD.Amount * 10000) AS BIGINT), 0),
    SignedUnits = SignedUnits - COALESCE(CAST(round(OLD.Amount * OLD.Sign * 10000) AS BIGINT), 0)
  WHERE AccountID = OLD.AccountID AND TheDate = OLD.TheDate
    AND Direction = COALESCE(OLD.Direction, -1)
    AND Credit = COALESCE(CAST(OLD.Sign > 0 AS INTEGER), 0);
  DELETE FROM DocumentDaySums
  WHERE AccountID = OLD.AccountID AND TheDate = OLD.TheDate
    AND Direction = COALESCE(OLD.Direction, -1)
    AND Credit = COALESCE(CAST(OLD.Sign > 0 AS INTEGER), 0) AND DocCount = 0;
  INSERT INTO DocumentDaySums (AccountID, TheDate, Direction, Credit, DocCount, AmountUnits, SignedUnits)
  SELECT NEW.AccountID, NEW.TheDate, COALESCE(NEW.Direction, -1),
         COALESCE(CAST(NEW.Sign > 0 AS INTEGER), 0), 1,
         COALESCE(CAST(round(NEW.Amount * 10000) AS BIGINT), 0),
         COALESCE(CAST(round(NEW.Amount * NEW.Sign * 10000) AS BIGINT), 0)
  WHERE NEW.AccountID IS NOT NULL AND NEW.TheDate IS NOT NULL
  ON CONFLICT (AccountID, TheDate, Direction, Credit) DO UPDATE SET
    DocCount = DocumentDaySums.DocCount + excluded.DocCount,
    AmountUnits = DocumentDaySums.AmountUnits + excluded.AmountUnits,
    SignedUnits = DocumentDaySums.SignedUnits + excluded.SignedUnits;
END;

CREATE TABLE DocEvents (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  DocumentID  INTEGER,
  Status      TEXT,
  IconName    TEXT,
  MessageID   INTEGER,
  MessageDate DATETEXT,
  AUser       TEXT
);
CREATE INDEX DocEvents_DocumentID ON DocEvents (DocumentID);

CREATE TABLE DocTemplates (
  ID                 INTEGER PRIMARY KEY AUTOINCREMENT,
  OperType           INTEGER,
  Queue              INTEGER,
  Stp                TEXT,
  OriginatorAccount  TEXT,
  OriginatorBank     TEXT,
  OriginatorBankBIC  TEXT,
  OriginatorBankCA   TEXT,
  Beneficiary        TEXT,
  BeneficiaryINN     TEXT,
  BeneficiaryKPP     TEXT,
  BeneficiaryAccount TEXT,
  BeneficiaryBank    TEXT,
  BeneficiaryBankBIC TEXT,
  BeneficiaryBankCA  TEXT,
  Amount             FLOAT,
  Details            LONGTEXT,
  F104 TEXT, F105 TEXT, F106 TEXT, F107 TEXT, F108 TEXT, F109 TEXT, F110 TEXT
);

-- ReferenceID is given when the row is queued. WrittenAt is the time the
-- message was written to the bank while no answer to it has come yet (a lost
-- answer, a killed sender): its document may have reached the bank and
-- cannot change until a session learns the bank's answer.
CREATE TABLE OutBox (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountID   INTEGER,
  DocumentID  INTEGER,
  ReferenceID TEXT COLLATE NOCASE,
  Title       TEXT,
  Bpay        INTEGER DEFAULT 0,
  MsgType     TEXT,
  Message     LONGTEXT,
  WrittenAt   DATETEXT
);
CREATE INDEX OutBox_DocumentID ON OutBox (DocumentID);
CREATE INDEX OutBox_ReferenceID ON OutBox (ReferenceID);

-- TheDate is the time the message was stored; the writers leave it to the default.
CREATE TABLE InBox (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  PostID    INTEGER,
  Subject   TEXT,
  Message   LONGTEXT,
  Signature TEXT,
  Processed BOOLEAN DEFAULT 0,
  EcpOK     BOOLEAN DEFAULT 0,
  TheDate   DATETEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX InBox_Processed ON InBox (Processed);

CREATE TABLE Statements (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountID INTEGER,
  Title     TEXT,
  TheDate   DATETEXT,
  Created   DATETEXT,
  Statement LONGTEXT
);
CREATE INDEX Statements_Account ON Statements (AccountID, TheDate);

CREATE TABLE mail (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  mailID   TEXT COLLATE NOCASE,
  thedate  DATETEXT,
  maildate TEXT,
  mail     LONGTEXT
);
CREATE INDEX mail_mailID ON mail (mailID);

CREATE TABLE refs (
  referenceID TEXT COLLATE NOCASE,
  datatab     INTEGER,
  dataid      INTEGER,
  p           INTEGER
);
CREATE INDEX refs_referenceID ON refs (referenceID);
CREATE INDEX refs_data ON refs (datatab, dataid);

CREATE TABLE Templates (
  SID      TEXT COLLATE NOCASE,
  Template LONGTEXT,
  type     INTEGER
);
CREATE INDEX Templates_SID ON Templates (SID);

CREATE TABLE Fishes (
  Name TEXT COLLATE NOCASE,
  DATA BLOB
);
CREATE INDEX Fishes_Name ON Fishes (Name);

CREATE TABLE Gallery (
  Name TEXT COLLATE NOCASE,
  DATA BLOB
);
CREATE INDEX Gallery_Name ON Gallery (Name);

CREATE TABLE Updates (
  uid     TEXT COLLATE NOCASE,
  name    TEXT,
  thedate DATETEXT
);
CREATE INDEX Updates_uid ON Updates (uid);

-- Reference tables.

CREATE TABLE BNKSEEK (
  VKEY    TEXT,
  NAME    TEXT,
  BIC     TEXT COLLATE NOCASE,
  REGION  TEXT,
  CITY    TEXT,
  ADDRESS TEXT,
  CORRACC TEXT,
  REAL    TEXT
);
CREATE INDEX BNKSEEK_BIC ON BNKSEEK (BIC);

CREATE TABLE Currency (
  Num TEXT COLLATE NOCASE,
  Chr TEXT COLLATE NOCASE,
  Name TEXT
);
CREATE INDEX Currency_Num ON Currency (Num);

CREATE TABLE OK025 (
  ICode  TEXT COLLATE NOCASE,
  Name   TEXT,
  Alpha3 TEXT COLLATE NOCASE
);

CREATE TABLE F101 (
  Code        TEXT COLLATE NOCASE,
  Description TEXT
);

CREATE TABLE F104 (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  OwnerID     INTEGER,
  CODE        TEXT COLLATE NOCASE,
  Description TEXT
);
CREATE INDEX F104_CODE ON F104 (CODE);

CREATE TABLE F106 (
  Code        TEXT COLLATE NOCASE,
  Description TEXT
);

CREATE TABLE F110 (
  Code        TEXT COLLATE NOCASE,
  Description TEXT
);

-- Currency control certificates: header, rows and notes per kind.

CREATE TABLE v138_spd (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  CLIENTNAME TEXT,
  Ps         TEXT,
  TheDate    DATETEXT,
  Status     TEXT,
  IconName   TEXT,
  Color      INTEGER,
  BANKRE1    TEXT,
  BANKRE2    TEXT
);

CREATE TABLE v138_spdrows (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  docID            INTEGER,
  nrow             INTEGER,
  docnumber        TEXT,
  docdate          DATETEXT,
  doccode          TEXT,
  amountcurrency   TEXT,
  amount           TEXT,
  contractcurrency TEXT,
  contractamount   TEXT,
  supplycode       TEXT,
  estmateddate     DATETEXT,
  countrycode      TEXT,
  korr             TEXT
);
CREATE INDEX v138_spdrows_docID ON v138_spdrows (docID, nrow);

CREATE TABLE v138_spdnotes (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  docID INTEGER,
  nrow  INTEGER,
  note  LONGTEXT
);
CREATE INDEX v138_spdnotes_docID ON v138_spdnotes (docID, nrow);

CREATE TABLE v138_svo (
  ID                     INTEGER PRIMARY KEY AUTOINCREMENT,
  CLIENTNAME             TEXT,
  Account                TEXT,
  TheDate                DATETEXT,
  Status                 TEXT,
  IconName               TEXT,
  Color                  INTEGER,
  CORR                   TEXT,
  BANKRE1                TEXT,
  BANKRE2                TEXT,
  FOREIGNBANKCOUNTRYCODE TEXT
);

CREATE TABLE v138_svorows (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  docID            INTEGER,
  nrow             INTEGER,
  document         TEXT,
  opdate           DATETEXT,
  paycode          TEXT,
  vocode           TEXT,
  amountcurrency   TEXT,
  amount           TEXT,
  contractcurrency TEXT,
  contractamount   TEXT,
  ps               TEXT,
  estmateddate     DATETEXT,
  avansretdate     DATETEXT
);
CREATE INDEX v138_svorows_docID ON v138_svorows (docID, nrow);

CREATE TABLE v138_svonotes (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  docID INTEGER,
  nrow  INTEGER,
  note  LONGTEXT
);
CREATE INDEX v138_svonotes_docID ON v138_svonotes (docID, nrow);

-- Views. A column whose name begins with "#" is for the program, never shown
-- in a list; #(FontColor) colours a row.

CREATE VIEW v_Accounts AS
SELECT a.ID AS [#ID],
       a.Designation AS [Designation],
       (SELECT c.Chr FROM Currency c WHERE c.Num = substr(a.Designation, 6, 3)) AS [Currency],
       a.Balance AS [Balance],
       a.BalanceDate AS [BalanceDate]
FROM Accounts a;

CREATE VIEW v_Documents AS
SELECT d.ID AS [#ID],
       d.AccountID AS [#AccountID],
       d.Direction AS [#Direction],
       d.DocClass AS [#DocClass],
       d.ReadOnly AS [#RO],
       d.IconName AS [#IconName],
       d.Color AS [#(FontColor)],
       d.TheDate AS [TheDate],
       d.DocNumber AS [DocNumber],
       d.Caption AS [Caption],
       d.Originator AS [Originator],
       d.Beneficiary AS [Beneficiary],
       d.Amount AS [Amount],
       d.Currency AS [Currency],
       CASE WHEN d.Sign > 0 THEN 'Приход' ELSE 'Расход' END AS [Sign],
       d.Status AS [Status],
       d.Details AS [Details]
FROM Documents d;

-- The wide row of a document for printing and message building. AmountBC is
-- the amount in roubles: the rouble amount of a currency purchase or sale,
-- the amount itself otherwise.
CREATE VIEW v_DocumentsData AS
SELECT d.*,
       d.ID AS [Documents.ID],
       d.ID AS [@ID],
       CASE WHEN ifnull(d.AmountRub, 0) <> 0 THEN d.AmountRub ELSE d.Amount END AS [AmountBC],
       a.Designation AS [AccountDesignation]
FROM Documents d LEFT JOIN Accounts a ON a.ID = d.AccountID;

CREATE VIEW v_DocEvents AS
SELECT e.ID AS [#ID],
       e.DocumentID AS [#DocumentID],
       e.Status AS [Status],
       e.IconName AS [#IconName],
       e.MessageDate AS [MessageDate],
       e.AUser AS [AUser]
FROM DocEvents e;

CREATE VIEW v_Statements AS
SELECT s.ID AS [#ID],
       s.AccountID AS [#AccountID],
       s.TheDate AS [ReceiveDate],
       s.Title AS [Title],
       s.Created AS [Created]
FROM Statements s;

CREATE VIEW v_InBox AS
SELECT i.ID AS [#ID],
       i.TheDate AS [TheDate],
       i.PostID AS [PostID],
       i.Subject AS [Subject],
       i.Processed AS [Processed],
       CASE WHEN i.Processed <> 0 THEN 0 ELSE 1 END AS [#(FontStyle)]
FROM InBox i;

CREATE VIEW v_OutBox AS
SELECT o.ID AS [#ID],
       o.AccountID AS [#AccountID],
       o.DocumentID AS [#DocumentID],
       o.Title AS [Title],
       o.MsgType AS [MsgType],
       o.ReferenceID AS [ReferenceID]
FROM OutBox o;

CREATE VIEW v_mail AS
SELECT m.id AS [#ID],
       m.thedate AS [TheDate],
       m.maildate AS [MailDate],
       substr(replace(replace(m.mail, char(13), ' '), char(10), ' '), 1, 120) AS [Mail]
FROM mail m;

CREATE VIEW v_Users AS
SELECT u.ID AS [#ID],
       u.Name AS [Name],
       u.acPost AS [acPost],
       u.acSettings AS [acSettings]
FROM Users u;

CREATE VIEW v_DocTemplates AS
SELECT t.ID AS [#ID],
       t.Beneficiary AS [Beneficiary],
       t.BeneficiaryAccount AS [BeneficiaryAccount],
       t.BeneficiaryBankBIC AS [BeneficiaryBankBIC],
       t.BeneficiaryINN AS [BeneficiaryINN],
       t.Amount AS [Amount],
       t.Details AS [Details]
FROM DocTemplates t;

CREATE VIEW v_bnkseek AS
SELECT b.BIC AS [BIC],
       b.NAME AS [NAME],
       b.CITY AS [CITY],
       b.CORRACC AS [CORRACC],
       b.REAL AS [REAL],
       b.ADDRESS AS [ADDRESS],
       b.REGION AS [REGION]
FROM BNKSEEK b;

CREATE VIEW V_F104 AS
SELECT f.ID AS [ID],
       f.OwnerID AS [OwnerID],
       CASE WHEN ifnull(f.CODE, '') = '' THEN f.Description
            ELSE f.CODE || ' ' || ifnull(f.Description, '') END AS [Description]
FROM F104 f;

CREATE VIEW v_v138_spd AS
SELECT s.ID AS [#ID],
       s.IconName AS [#IconName],
       s.Color AS [#(FontColor)],
       s.TheDate AS [TheDate],
       s.Ps AS [Ps],
       s.CLIENTNAME AS [CLIENTNAME],
       s.Status AS [Status]
FROM v138_spd s;

CREATE VIEW v_v138_svo AS
SELECT s.ID AS [#ID],
       s.IconName AS [#IconName],
       s.Color AS [#(FontColor)],
       s.TheDate AS [TheDate],
       s.Account AS [Account],
       s.CLIENTNAME AS [CLIENTNAME],
       s.Status AS [Status]
FROM v138_svo s;
