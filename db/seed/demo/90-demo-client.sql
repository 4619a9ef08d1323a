-- The demo client: its settings, its two accounts at the demo bank and a few
-- payment templates. The bank and the client are the ones of banksim.ini.in;
-- the transport password is made when the demo is created, never kept here.

INSERT INTO Settings ([Key], [Value]) VALUES
('CLIENT.NAME', 'ООО "Ромашка"'),
('CLIENT.INN', '7701234560'),
('CLIENT.KPP', '770101001'),
('CLIENT.NUMBER', '0001'),
('CLIENT.TYPE', '0'),
('CLIENT.RESIDENT', '1'),
('CLIENT.OKPO', '12345678'),
('CLIENT.OKATO', '45382000'),
('CLIENT.ADDRESS', '115054, г. Москва, ул. Садовая, д. 17, офис 4'),
('CLIENT.PHONE', '+7 495 123-45-67'),
('CLIENT.FAX', '+7 495 123-45-68'),
('BANK.NAME', 'АО "Банк Пример"'),
('BANK.FULLNAME', 'Акционерное общество "Банк Пример"'),
('BANK.BIC', '044525999'),
('BANK.CAB', '30101810400000000999'),
('TALIRON.CONFIG', 'Демонстрационная установка'),
('NETUID', 'demo'),
('T.PAUSE', '5');

INSERT INTO Accounts (Designation, Balance, BalanceDate) VALUES
('40702810600000000001', 1500000.0, NULL),
('40702840900000000001', 25000.0, NULL);

INSERT INTO DocTemplates (OperType, Queue, Stp, OriginatorAccount, OriginatorBank,
  OriginatorBankBIC, OriginatorBankCA, Beneficiary, BeneficiaryINN, BeneficiaryKPP,
  BeneficiaryAccount, BeneficiaryBank, BeneficiaryBankBIC, BeneficiaryBankCA, Amount, Details,
  F104, F105, F106, F107, F108, F109, F110) VALUES
(1, 5, NULL, '40702810600000000001', 'АО "Банк Пример"', '044525999', '30101810400000000999',
 'ООО "Вектор"', '5003123458', '500301001', '40702810300000054321', 'Банк ВТБ (ПАО)',
 '044525187', '30101810700000000187', 85000.0,
 'Арендная плата за помещение по договору № 12-А от 10.01.2024. В том числе НДС 20% - 14166.67 руб.',
 NULL, NULL, NULL, NULL, NULL, NULL, NULL),
(1, 5, NULL, '40702810600000000001', 'АО "Банк Пример"', '044525999', '30101810400000000999',
 'ООО "Северный ветер"', '7810456122', '781001001', '40702810938000012345', 'ПАО Сбербанк',
 '044525225', '30101810400000000225', NULL,
 'Оплата по счету № ___ от ___ за поставку товара. В том числе НДС 20%',
 NULL, NULL, NULL, NULL, NULL, NULL, NULL),
(1, 5, '01', '40702810600000000001', 'АО "Банк Пример"', '044525999', '30101810400000000999',
 'Казначейство России (ФНС России)', '7727406020', '770801001', '03100643000000018500',
 'ОКЦ № 2 ГУ Банка России по ЦФО//УФК по г. Москве г Москва', '004525988',
 '40102810545370000003', NULL, 'Единый налоговый платеж',
 '18201061201010000510', '45382000', '0', '0', '0', '0', NULL);
