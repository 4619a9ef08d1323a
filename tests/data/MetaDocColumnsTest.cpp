// The one mapping from a payment to a row of Documents: what the payment
// gives is written alike from every source, and each source fills the rest
// of the row its own way.
#include "common/TestInstallation.h"

#include "data/MetaDoc.h"
#include "data/MetaDocColumns.h"
#include "data/Query.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOwn = QStringLiteral("40702810900000000001");
const QString kOther = QStringLiteral("40702810100000000077");

// A payment with every field the mapping reads filled.
TMetaDocument payment()
{
    TMetaDocument r;
    r.SourceAccount = kOwn;
    r.Status = QStringLiteral("Новый (1c)");
    r.ReferenceID = QStringLiteral("9001");
    r.ServerID = 555;
    r.TlServerID = 700555;
    r.DocNumber = 17;
    r.TheDate = QDate(2024, 3, 5);
    r.Amount = 150.25;
    r.Originator = QStringLiteral("ООО \"Плательщик\"");
    r.OriginatorINN = QStringLiteral("7701234567");
    r.OriginatorKPP = QStringLiteral("770101001");
    r.OriginatorAccount = kOwn;
    r.OriginatorBankBIC = QStringLiteral("044525999");
    r.OriginatorBank = QStringLiteral("Банк плательщика");
    r.OriginatorBankCA = QStringLiteral("30101810400000000999");
    r.Beneficiary = QStringLiteral("ИФНС № 1");
    r.BeneficiaryINN = QStringLiteral("7702345678");
    r.BeneficiaryKPP = QStringLiteral("770201001");
    r.BeneficiaryAccount = kOther;
    r.BeneficiaryBankBIC = QStringLiteral("044525225");
    r.BeneficiaryBank = QStringLiteral("Банк получателя");
    r.BeneficiaryBankCA = QStringLiteral("30101810400000000225");
    r.Queue = 5;
    r.Details = QStringLiteral("Налог за март\r\nбез НДС");
    r.Stp = QStringLiteral("01");
    r.F104 = QStringLiteral("18210102010011000110");
    r.F105 = QStringLiteral("45000000");
    r.F106 = QStringLiteral("ТП");
    r.F107 = QStringLiteral("МС.03.2024");
    r.F108 = QStringLiteral("0");
    r.F109 = QStringLiteral("0");
    r.F110 = QStringLiteral("ПЕ");
    r.UIN = QStringLiteral("0");
    r.ReceiveDate = QStringLiteral("05.03.2024");
    r.ComplyDate = QStringLiteral("06.03.2024");
    return r;
}

// The stored row's column as text; "<null>" for NULL.
QString stored(qint64 id, const QString &column)
{
    const auto row =
        OpenQuery(QStringLiteral("SELECT * FROM [Documents] WHERE [ID]=") + QString::number(id));
    const Field field = row->field(column);
    return field.isNull() ? QStringLiteral("<null>") : field.asString();
}

qint64 write(const TMetaDocument &record, PaymentSource source)
{
    TableRecord row(QStringLiteral("Documents"));
    SetPaymentColumns(row, 7, record, source);
    return row.insert();
}

TEST(PaymentColumns, EachSourceFillsTheRowItsOwnWay)
{
    TestInstallation installation;
    const TMetaDocument record = payment();
    // The bank's credit to the account, not executed yet.
    TMetaDocument credit = payment();
    credit.SourceAccount = kOther;
    credit.TlServerID = 0;
    const qint64 imported = write(record, PaymentSource::ClientFile);
    const qint64 executed = write(record, PaymentSource::BankList);
    const qint64 pending = write(credit, PaymentSource::BankList);

    const struct
    {
        const char *column;
        QString clientFile, bankDebit, bankCredit;
    } cases[] = {
        {"ReferenceID", u"9001"_s, u"555"_s, u"555"_s},
        {"Status", u"Новый (1c)"_s, u"Проведен 06.03.2024"_s, u"Проведен"_s},
        {"Color", u"<null>"_s, u"3487029"_s, u"9145227"_s},
        {"IconName", u"<null>"_s, u"OK"_s, QString()},
        {"Caption", u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"_s, u"ПЛАТЕЖНЫЙ ДОКУМЕНТ"_s, u"ПЛАТЕЖНЫЙ ДОКУМЕНТ"_s},
        {"ReadOnly", u"False"_s, u"True"_s, u"True"_s},
        {"DocClass", u"101"_s, u"0"_s, u"0"_s},
        // The bank's payment is given no direction here: the list decides.
        {"Direction", u"0"_s, u"0"_s, u"0"_s},
        {"Sign", u"-1"_s, u"-1"_s, u"1"_s},
        // Field 110 is the bank's mark: a client's order never carries it.
        {"F110", QString(), u"ПЕ"_s, u"ПЕ"_s},
        {"ComplyDate", u"<null>"_s, u"06.03.2024"_s, u"06.03.2024"_s},
        {"ReceiveDate", u"<null>"_s, u"05.03.2024"_s, u"05.03.2024"_s},
        // What the payment itself gives is the same from every source.
        {"AccountID", u"7"_s, u"7"_s, u"7"_s},
        {"Amount", u"150.25"_s, u"150.25"_s, u"150.25"_s},
        {"DocNumber", u"17"_s, u"17"_s, u"17"_s},
        {"Originator", record.Originator, record.Originator, record.Originator},
        {"OriginatorBankCA", record.OriginatorBankCA, record.OriginatorBankCA,
         record.OriginatorBankCA},
        {"BeneficiaryAccount", kOther, kOther, kOther},
        {"BeneficiaryBank", record.BeneficiaryBank, record.BeneficiaryBank, record.BeneficiaryBank},
        {"Queue", u"5"_s, u"5"_s, u"5"_s},
        {"Details", record.Details, record.Details, record.Details},
        {"Stp", u"01"_s, u"01"_s, u"01"_s},
        {"F104", record.F104, record.F104, record.F104},
        {"F107", record.F107, record.F107, record.F107},
        {"Uin", u"0"_s, u"0"_s, u"0"_s},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(stored(imported, column), c.clientFile) << c.column << " (1C file)";
        EXPECT_EQ(stored(executed, column), c.bankDebit) << c.column << " (bank, debit)";
        EXPECT_EQ(stored(pending, column), c.bankCredit) << c.column << " (bank, credit)";
    }
    const auto date = OpenQuery(QStringLiteral("SELECT [TheDate] FROM [Documents] WHERE [ID]=") +
                                QString::number(imported));
    EXPECT_EQ(date->field(0).asDateTime().date(), QDate(2024, 3, 5));
}

} // namespace
