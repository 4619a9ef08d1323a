-- The demo's documents: each class in each state the workstation shows, dated
-- relative to the day the demo is made, with the history the exchange writes,
-- plus an incoming credit and the statements that report what was executed.
-- Reference ids, the send queue's messages and the user of the history rows
-- are added by the program when it makes the demo (they depend on the
-- installation).

CREATE TEMP TABLE demo_state (k INTEGER, ago INTEGER, status TEXT, color INTEGER, icon TEXT,
                              ro INTEGER);
INSERT INTO demo_state VALUES
(0, 0, 'Новый', 0, NULL, 0),
(1, 0, 'На отправку', 9689968, 'OUTBOX', 0),
(2, 1, 'Принят банком', 16744576, 'INPROGRESS', 1),
(3, 6, 'Проведен ' || strftime('%d.%m.%Y', 'now', 'localtime', '-6 days'), 3487029, 'OK', 1);

CREATE TEMP VIEW demo_doc AS
SELECT s.*,
       datetime('now', 'localtime', 'start of day', '-' || s.ago || ' days') AS day,
       CASE WHEN s.k >= 2 THEN strftime('%d.%m.%Y', 'now', 'localtime', '-' || s.ago || ' days') END
         AS received,
       CASE WHEN s.k = 3 THEN strftime('%d.%m.%Y', 'now', 'localtime', '-6 days') END AS complied,
       CASE WHEN s.k = 3 THEN datetime('now', 'localtime', 'start of day', '-6 days') END AS executed,
       (SELECT ID FROM Accounts WHERE Designation = '40702810600000000001') AS rub,
       (SELECT ID FROM Accounts WHERE Designation = '40702840900000000001') AS usd
FROM demo_state s;

-- Rouble payment orders, one to another payee in each state.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, Amount, OperType, Queue, Details, Originator, OriginatorINN,
  OriginatorKPP, OriginatorAccount, OriginatorBank, OriginatorBankBIC, OriginatorBankCA,
  Beneficiary, BeneficiaryINN, BeneficiaryKPP, BeneficiaryAccount, BeneficiaryBank,
  BeneficiaryBankBIC, BeneficiaryBankCA, receivedate, complydate, evdate)
SELECT d.rub, 101, 0, -1, 104 - d.k, d.day, 'ПЛАТЕЖНОЕ ПОРУЧЕНИЕ', d.status, d.icon, d.color, d.ro,
  CASE d.k WHEN 0 THEN 18750.0 WHEN 1 THEN 85000.0 WHEN 2 THEN 42300.5 ELSE 125000.0 END,
  1, 5,
  CASE d.k
    WHEN 0 THEN 'Оплата по счету № 311 от ' || strftime('%d.%m.%Y', d.day) ||
                ' за канцелярские товары. В том числе НДС 20% - 3125.00 руб.'
    WHEN 1 THEN 'Арендная плата за помещение по договору № 12-А от 10.01.2024 за текущий месяц. ' ||
                'В том числе НДС 20% - 14166.67 руб.'
    WHEN 2 THEN 'Оплата по договору оказания услуг № 7 от 01.03.2024 (разработка сайта). НДС не облагается'
    ELSE 'Оплата по счету № 2048 от ' || strftime('%d.%m.%Y', d.day, '-2 days') ||
         ' за поставку оборудования. В том числе НДС 20% - 20833.33 руб.'
  END,
  'ООО "Ромашка"', '7701234560', '770101001', '40702810600000000001', 'АО "Банк Пример" г. Москва',
  '044525999', '30101810400000000999',
  CASE d.k WHEN 1 THEN 'ООО "Вектор"' WHEN 2 THEN 'ИП Соколов Андрей Петрович'
           ELSE 'ООО "Северный ветер"' END,
  CASE d.k WHEN 1 THEN '5003123458' WHEN 2 THEN '771234567859' ELSE '7810456122' END,
  CASE d.k WHEN 1 THEN '500301001' WHEN 2 THEN NULL ELSE '781001001' END,
  CASE d.k WHEN 1 THEN '40702810300000054321' WHEN 2 THEN '40802810601860000777'
           ELSE '40702810938000012345' END,
  CASE d.k WHEN 1 THEN 'Банк ВТБ (ПАО) г. Москва' WHEN 2 THEN 'АО "АЛЬФА-БАНК" г. Москва'
           ELSE 'ПАО Сбербанк г. Москва' END,
  CASE d.k WHEN 1 THEN '044525187' WHEN 2 THEN '044525593' ELSE '044525225' END,
  CASE d.k WHEN 1 THEN '30101810700000000187' WHEN 2 THEN '30101810200000000593'
           ELSE '30101810400000000225' END,
  d.received, d.complied, d.executed
FROM demo_doc d ORDER BY d.k DESC;

-- A tax payment, executed with the first order.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, Amount, OperType, Queue, Stp, F104, F105, F106, F107, F108, F109,
  Uin, Details, Originator, OriginatorINN, OriginatorKPP, OriginatorAccount, OriginatorBank,
  OriginatorBankBIC, OriginatorBankCA, Beneficiary, BeneficiaryINN, BeneficiaryKPP,
  BeneficiaryAccount, BeneficiaryBank, BeneficiaryBankBIC, BeneficiaryBankCA, receivedate,
  complydate, evdate)
SELECT d.rub, 101, 0, -1, 100, d.day, 'ПЛАТЕЖНОЕ ПОРУЧЕНИЕ', d.status, d.icon, d.color, d.ro,
  48300.0, 1, 5, '01', '18201061201010000510', '45382000', '0', '0', '0', '0', '0',
  'Единый налоговый платеж', 'ООО "Ромашка"', '7701234560', '770101001', '40702810600000000001',
  'АО "Банк Пример" г. Москва', '044525999', '30101810400000000999',
  'Казначейство России (ФНС России)', '7727406020', '770801001', '03100643000000018500',
  'ОКЦ № 2 ГУ Банка России по ЦФО//УФК по г. Москве г. Москва', '004525988',
  '40102810545370000003', d.received, d.complied, d.executed
FROM demo_doc d WHERE d.k = 3;

-- Foreign currency transfers.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, Amount, Currency, Details, Originator, OriginatorAccount,
  Beneficiary, BeneficiaryAccount, BeneficiaryBank, BeneficiaryBankBIC, BeneficiaryCity,
  Intermediary, beneficiarybankcountrycode, beneficiarycountrycode, charges, chargesaccount,
  codeVO, proxypositionandfio, proxyphone, OKPO, Address, contractnumber, contractdate,
  gtdnumber1, receivedate, complydate, evdate)
SELECT d.usd, 201, 0, -1, 14 - d.k, d.day, 'PAYMENT ORDER', d.status, d.icon, d.color, d.ro,
  CASE d.k WHEN 0 THEN 1200.0 WHEN 1 THEN 3350.0 WHEN 2 THEN 980.0 ELSE 7500.0 END, 'USD',
  'PAYMENT FOR EQUIPMENT' || char(13, 10) || 'INVOICE ' || (55 + d.k) || ' CONTRACT K-17',
  'ROMASHKA LLC' || char(13, 10) || 'INN 7701234560' || char(13, 10) ||
    '115054, MOSCOW, SADOVAYA STR. 17, OFFICE 4',
  '40702840900000000001',
  'NORTHERN TECH GMBH' || char(13, 10) || 'HAFENSTRASSE 5' || char(13, 10) || '20457 HAMBURG',
  'DE89370400440532013000', 'COMMERZBANK AG' || char(13, 10) || 'HAMBURG', 'COBADEHHXXX',
  'HAMBURG', 'DEUTSCHE BANK TRUST COMPANY AMERICAS' || char(13, 10) || 'NEW YORK', '276', '276',
  'OUR', '40702810600000000001', '11100', 'Главный бухгалтер Иванова И.И.', '+7 495 123-45-67',
  '12345678', '115054, г. Москва, ул. Садовая, д. 17, офис 4', 'K-17',
  '2023-12-01 00:00:00', '10702020/010224/0001234', d.received, d.complied, d.executed
FROM demo_doc d ORDER BY d.k DESC;

-- Purchase and sale of dollars against the rouble account.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, Amount, Currency, OperType, Details, Originator, OriginatorINN,
  OriginatorAccount, BeneficiaryAccount, OKPO, Address, contractnumber, contractdate, codeVO,
  proxypositionandfio, proxyphone, receivedate, complydate, evdate)
SELECT d.usd, c.cls, 0, c.sign, c.base - d.k, d.day, c.caption, d.status, d.icon, d.color, d.ro,
  CASE d.k WHEN 0 THEN 1500.0 WHEN 1 THEN 2500.0 WHEN 2 THEN 1000.0 ELSE c.executed END, 'USD', 0,
  c.details, 'ООО "Ромашка"', '7701234560', '40702810600000000001', '40702840900000000001',
  '12345678', '115054, г. Москва, ул. Садовая, д. 17, офис 4', 'K-17', '2023-12-01 00:00:00',
  c.vo, 'Главный бухгалтер Иванова И.И.', '+7 495 123-45-67', d.received, d.complied, d.executed
FROM demo_doc d,
  (SELECT 202 AS cls, 1 AS sign, 24 AS base, 'ПОКУПКА ВАЛЮТЫ' AS caption, 5000.0 AS executed,
          'Покупка валюты для оплаты по контракту K-17 от 01.12.2023' AS details, '01010' AS vo
   UNION ALL
   SELECT 203, -1, 34, 'ПРОДАЖА ВАЛЮТЫ', 2000.0, 'Продажа валютной выручки', '01010') c
ORDER BY c.cls, d.k DESC;

-- Debits of the transit currency account: part sold, part moved to the current account.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, Amount, Currency, Originator, OriginatorINN, OriginatorAccount,
  AccountTRA, accountVal, accountRub, accountFes, OKPO, Address, SubDocNumber, SubDocDate,
  subdocamount, Subdoccurrency, subdocdetails, subdocvo, amountsell, amountmove, contractnumber,
  contractdate, proxypositionandfio, proxyphone, receivedate, complydate, evdate)
SELECT d.usd, 204, 0, -1, 44 - d.k, d.day, 'СПИСАНИЕ С ТРАНЗИТНОГО СЧЕТА', d.status, d.icon,
  d.color, d.ro, 3000.0 + 500 * d.k, 'USD', 'ООО "Ромашка"', '7701234560',
  '40702840900000000001', '40702840900000000001', '40702840900000000001',
  '40702810600000000001', '40702810600000000001', '12345678',
  '115054, г. Москва, ул. Садовая, д. 17, офис 4', CAST(310 + d.k AS TEXT),
  datetime(d.day, '-1 days'), 3000.0 + 500 * d.k, 'USD', 'Оплата по контракту 2024-EX-05',
  '10100', 1000.0, 2000.0 + 500 * d.k, '2024-EX-05', '2024-01-15 00:00:00',
  'Главный бухгалтер Иванова И.И.', '+7 495 123-45-67',
  d.received, d.complied, d.executed
FROM demo_doc d ORDER BY d.k DESC;

-- A payment the bank credited to the rouble account.
INSERT INTO Documents (AccountID, DocClass, Direction, Sign, DocNumber, TheDate, Caption, Status,
  IconName, Color, ReadOnly, ReferenceID, Amount, OperType, Queue, Details, Originator,
  OriginatorINN, OriginatorKPP, OriginatorAccount, OriginatorBank, OriginatorBankBIC,
  OriginatorBankCA, Beneficiary, BeneficiaryINN, BeneficiaryKPP, BeneficiaryAccount,
  BeneficiaryBank, BeneficiaryBankBIC, BeneficiaryBankCA, receivedate, complydate)
SELECT d.rub, NULL, 0, 1, 318, datetime(d.day, '-1 days'), 'ПЛАТЕЖНЫЙ ДОКУМЕНТ', d.status, 'OK',
  9145227, 1, '700001', 310000.0, 1, 5,
  'Оплата по договору поставки № 45 от 12.02.2024. В том числе НДС 20% - 51666.67 руб.',
  'ООО "Вектор"', '5003123458', '500301001', '40702810300000054321', 'Банк ВТБ (ПАО) г. Москва',
  '044525187', '30101810700000000187', 'ООО "Ромашка"', '7701234560', '770101001',
  '40702810600000000001', 'АО "Банк Пример" г. Москва', '044525999', '30101810400000000999',
  d.complied, d.complied
FROM demo_doc d WHERE d.k = 3;

-- History: queued by the user, sent and answered, executed by the bank
-- (the bank's rows carry the time of its reply and no user).
INSERT INTO DocEvents (DocumentID, Status, IconName, MessageID, MessageDate, AUser)
SELECT e.id, e.status, e.icon, NULL, e.at, NULL FROM (
  SELECT ID AS id, 1 AS step, 'На отправку' AS status, 'OUTBOX' AS icon, NULL AS at
    FROM Documents WHERE IconName IN ('OUTBOX', 'INPROGRESS') OR (IconName = 'OK' AND DocClass > 0)
  UNION ALL
  SELECT ID, 2, 'Отправлен', 'SENT', NULL
    FROM Documents WHERE IconName = 'INPROGRESS' OR (IconName = 'OK' AND DocClass > 0)
  UNION ALL
  SELECT ID, 3, 'Принят банком', 'EMAIL', NULL
    FROM Documents WHERE IconName = 'INPROGRESS' OR (IconName = 'OK' AND DocClass > 0)
  UNION ALL
  SELECT ID, 4, Status, 'OK', datetime(evdate, '+15 hours', '+20 minutes')
    FROM Documents WHERE IconName = 'OK' AND DocClass > 0) e
ORDER BY e.id, e.step;

-- The statements of the day the bank executed them, as the bank sends them.
CREATE TEMP VIEW demo_day AS
SELECT strftime('%d.%m.%Y', 'now', 'localtime', '-6 days') AS dmy,
       strftime('%d.%m.%Y', 'now', 'localtime', '-7 days') AS before,
       datetime('now', 'localtime', 'start of day', '-6 days') AS day,
       strftime('%Y%m%d 18:05', 'now', 'localtime', '-6 days') AS created,
       char(13, 10) AS nl,
       '+----------+--------+------------------------------+--------------------+---------------+---------------+'
         AS rule;

INSERT INTO Statements (AccountID, Title, TheDate, Created, Statement)
SELECT a.ID, 'Выписка ' || d.dmy || ' - ' || d.dmy, d.day,
  datetime(d.day, '+18 hours', '+5 minutes'),
  'YZYZ' || d.nl || ';TALIRON7 DATA RECORD' || d.nl || 'SUBJECT: STATEMENT OF ACCOUNT' || d.nl ||
  ':: ВЫПИСКА ПО СЧЕТУ ' || a.Designation || d.nl || d.nl ||
  'ACCOUNT: ' || a.Designation || d.nl || 'CREATED: ' || d.created || d.nl ||
  'Дата: ' || d.dmy || ' - ' || d.dmy || d.nl ||
  'Банк: АО "Банк Пример"  БИК 044525999' || d.nl || d.nl ||
  'Входящий остаток на ' || d.before || ': ' || printf('%.2f', s.opening) || d.nl ||
  d.rule || d.nl ||
  '|Проведен  |Номер   |Корреспондент                 |Счет корреспондента |Дебет          |Кредит         |' ||
  d.nl || d.rule || d.nl ||
  (SELECT group_concat(line, d.nl) FROM (
     SELECT printf('|%!-10s|%!-8s|%!-30.30s|%!-20s|%15s|%15s|', d.dmy, x.DocNumber,
                   CASE WHEN x.Sign > 0 THEN x.Originator
                        ELSE coalesce(x.Beneficiary, 'ООО "Ромашка"') END,
                   CASE WHEN x.Sign > 0 OR x.DocClass = 203 THEN x.OriginatorAccount
                        ELSE x.BeneficiaryAccount END,
                   CASE WHEN x.Sign < 0 THEN printf('%.2f', x.Amount) ELSE '' END,
                   CASE WHEN x.Sign > 0 THEN printf('%.2f', x.Amount) ELSE '' END) AS line
     FROM Documents x
     WHERE x.AccountID = a.ID AND x.IconName = 'OK' AND x.DocClass IS NOT 204
     ORDER BY x.ID)) || d.nl || d.rule || d.nl ||
  'Обороты: дебет ' || printf('%.2f', s.debit) || ', кредит ' || printf('%.2f', s.credit) ||
  d.nl || 'Исходящий остаток на ' || d.dmy || ': ' ||
  printf('%.2f', s.opening - s.debit + s.credit) || d.nl || d.nl || 'NNNN' || d.nl
FROM Accounts a, demo_day d,
  (SELECT y.AccountID AS account, max(a2.Balance) AS opening,
          sum(CASE WHEN y.Sign < 0 THEN y.Amount ELSE 0 END) AS debit,
          sum(CASE WHEN y.Sign > 0 THEN y.Amount ELSE 0 END) AS credit
   FROM Documents y JOIN Accounts a2 ON a2.ID = y.AccountID
   WHERE y.IconName = 'OK' AND y.DocClass IS NOT 204 GROUP BY y.AccountID) s
WHERE s.account = a.ID
ORDER BY a.ID;

-- The balances as of the statements.
UPDATE Accounts SET
  Balance = (SELECT round(Balance - sum(CASE WHEN x.Sign < 0 THEN x.Amount ELSE -x.Amount END), 2)
             FROM Documents x WHERE x.AccountID = Accounts.ID AND x.IconName = 'OK'
               AND x.DocClass IS NOT 204),
  BalanceDate = datetime('now', 'localtime', 'start of day', '-6 days');

DROP VIEW demo_day;
DROP VIEW demo_doc;
DROP TABLE demo_state;
