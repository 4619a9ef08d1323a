-- Field 110 of a budget payment: the kind of payment. It is left empty for
-- taxes and contributions; customs payments name penalties and interest.
INSERT INTO F110 (Code, Description) VALUES
('ПЕ', 'Уплата пени'),
('ПЦ', 'Уплата процентов');
