#include "BankReports.h"

#include "BankEnvelope.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace {

QString dmy(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QString iso(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Table borders end a value in a message, so they may not appear inside one.
QString cell(const QString &text, int width)
{
    QString out = text;
    out.replace(QLatin1Char('|'), QLatin1Char('/'));
    out.replace(QLatin1Char('+'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out.left(width).leftJustified(width);
}

QString x(const QString &text)
{
    return text.toHtmlEscaped();
}

QString field(const QVariantMap &row, const char *name)
{
    return row.value(QString::fromLatin1(name)).toString();
}

// The other party of a movement: the beneficiary of a debit, the payer of a credit.
QString counterparty(const Movement &m)
{
    return m.amount < 0 ? field(m.payment, "ben_name") : field(m.payment, "payer_name");
}

QString counterpartyAccount(const Movement &m)
{
    return m.amount < 0 ? field(m.payment, "ben_account") : field(m.payment, "payer_account");
}

} // namespace

StatementRequest parseStatementRequest(const QString &xml)
{
    StatementRequest request;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QStringLiteral("stmtreq")) {
            const QXmlStreamAttributes a = reader.attributes();
            request.account = a.value(QStringLiteral("account")).toString().trimmed();
            request.from = QDate::fromString(a.value(QStringLiteral("date1")).toString(),
                                             QStringLiteral("yyyyMMdd"));
            request.to = QDate::fromString(a.value(QStringLiteral("date2")).toString(),
                                           QStringLiteral("yyyyMMdd"));
            break;
        }
    }
    return request;
}

double BankReports::balance(const QString &account, const QDate &asOf)
{
    const QVariant opening =
        m_state.scalar(QStringLiteral("SELECT opening FROM accounts WHERE number = :a"),
                       {{QStringLiteral("a"), account}});
    const QString limit = asOf.isValid() ? iso(asOf) : QStringLiteral("9999-12-31");
    const double moved =
        m_state
            .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM movements WHERE account = "
                                   ":a AND booked <= :d"),
                    {{QStringLiteral("a"), account}, {QStringLiteral("d"), limit}})
            .toDouble();
    return qRound64((opening.toDouble() + moved) * 100) / 100.0;
}

QList<Movement> BankReports::movements(const QString &account, const QDate &from, const QDate &to)
{
    QList<Movement> list;
    const QList<QVariantMap> rows = m_state.rows(
        QStringLiteral(
            "SELECT m.amount AS moved, m.booked AS booked_on, p.* FROM movements m "
            "JOIN payments p ON p.id = m.payment "
            "WHERE m.account = :a AND m.booked >= :d1 AND m.booked <= :d2 ORDER BY m.id"),
        {{QStringLiteral("a"), account},
         {QStringLiteral("d1"), iso(from)},
         {QStringLiteral("d2"), iso(to)}});
    for (const QVariantMap &row : rows) {
        Movement m;
        m.paymentId = row.value(QStringLiteral("id")).toLongLong();
        m.tlServerId = row.value(QStringLiteral("tlserverid")).toLongLong();
        m.booked = QDate::fromString(row.value(QStringLiteral("booked_on")).toString(),
                                     QStringLiteral("yyyy-MM-dd"));
        m.amount = row.value(QStringLiteral("moved")).toDouble();
        m.payment = row;
        list.append(m);
    }
    return list;
}

QString BankReports::statementMessage(const QString &account, const QDate &from, const QDate &to)
{
    const QList<Movement> list = movements(account, from, to);
    const double opening = balance(account, from.addDays(-1));
    const double closing = balance(account, to);
    double debit = 0, credit = 0;
    QStringList body{
        QStringLiteral("ACCOUNT: ") + account,
        QStringLiteral("CREATED: ") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm")),
        QStringLiteral("Дата: ") + dmy(from) + QStringLiteral(" - ") + dmy(to),
        QStringLiteral("Банк: ") + m_config.bankName + QStringLiteral("  БИК ") + m_config.bic,
        QString(),
        QStringLiteral("Входящий остаток на ") + dmy(from) + QStringLiteral(": ") + money(opening),
        QStringLiteral("+----------+--------+------------------------------+--------------------+--"
                       "-------------+---------------+"),
        QStringLiteral("|Проведен  |Номер   |Корреспондент                 |Счет корреспондента "
                       "|Дебет          |Кредит         |"),
        QStringLiteral("+----------+--------+------------------------------+--------------------+--"
                       "-------------+---------------+")};
    for (const Movement &m : list) {
        (m.amount < 0 ? debit : credit) += qAbs(m.amount);
        body.append(QLatin1Char('|') + cell(dmy(m.booked), 10) + QLatin1Char('|') +
                    cell(field(m.payment, "docnumber"), 8) + QLatin1Char('|') +
                    cell(counterparty(m), 30) + QLatin1Char('|') +
                    cell(counterpartyAccount(m), 20) + QLatin1Char('|') +
                    cell(m.amount < 0 ? money(-m.amount) : QString(), 15).rightJustified(15) +
                    QLatin1Char('|') +
                    cell(m.amount > 0 ? money(m.amount) : QString(), 15).rightJustified(15) +
                    QLatin1Char('|'));
    }
    body.append(QStringLiteral("+----------+--------+------------------------------+---------------"
                               "-----+---------------+---------------+"));
    body.append(QStringLiteral("Обороты: дебет ") + money(debit) + QStringLiteral(", кредит ") +
                money(credit));
    body.append(QStringLiteral("Исходящий остаток на ") + dmy(to) + QStringLiteral(": ") +
                money(closing));
    return BankEnvelope::compose(QStringLiteral("STATEMENT OF ACCOUNT"),
                                 QStringLiteral("ВЫПИСКА ПО СЧЕТУ ") + account, body);
}

QString BankReports::syncMessage(const BankClient &client, const QString &account,
                                 const QDate &from, const QDate &to)
{
    QStringList body{QStringLiteral("<payments account=\"%1\" date1=\"%2\" date2=\"%3\">")
                         .arg(account, from.toString(QStringLiteral("yyyyMMdd")),
                              to.toString(QStringLiteral("yyyyMMdd")))};
    for (const Movement &m : movements(account, from, to)) {
        const QVariantMap &p = m.payment;
        // Each leg is a movement of this account: its debit names the account
        // as the sender, its credit as the beneficiary (a sale's rouble leg is
        // a credit although the order names the rouble account as its payer).
        const bool debit = m.amount < 0;
        const bool swapped = debit != (field(p, "payer_account") == account);
        // The client's reference goes only on the leg of the account its
        // document is kept on (a purchase or sale on its currency account,
        // any other order on its payer's), in the document's own direction:
        // the other legs are movements the workstation does not know.
        const QString kind = field(p, "kind");
        const bool onCurrencyAccount =
            kind == QStringLiteral("V/BUY") || kind == QStringLiteral("V/SELL");
        const QString documentAccount = field(p, onCurrencyAccount ? "ben_account" : "payer_account");
        const bool documentDebits = kind != QStringLiteral("V/BUY");
        const bool own = field(p, "netuid") == client.netuid && account == documentAccount &&
                         debit == documentDebits && !field(p, "reference").isEmpty();
        QString entry = QStringLiteral("<document serverID=\"%1\" tlserverID=\"%2\"")
                            .arg(m.paymentId)
                            .arg(m.tlServerId);
        if (own)
            entry += QStringLiteral(" ref=\"%1\"").arg(x(field(p, "reference")));
        body.append(entry + QLatin1Char('>'));
        // Every integer attribute is filled and every date is one, as a bank
        // writes them: a document without a number gets the bank's one, a
        // payment without priority the usual fifth.
        QDate docDate = QDate::fromString(field(p, "docdate"), QStringLiteral("yyyy-MM-dd"));
        if (!docDate.isValid())
            docDate = m.booked;
        bool numbered = false;
        const qint64 number = field(p, "docnumber").trimmed().toLongLong(&numbered);
        bool prioritized = false;
        const int priority = field(p, "priority").trimmed().toInt(&prioritized);
        body.append(QStringLiteral("<payment docnumber=\"%1\" docdate=\"%2\" amount=\"%3\" "
                                   "priority=\"%4\" thedate=\"%5\">")
                        .arg(numbered ? number : m.paymentId)
                        .arg(docDate.toString(QStringLiteral("yyyyMMdd")),
                             money(qAbs(m.amount)))
                        .arg(prioritized ? priority : 5)
                        .arg(m.booked.toString(QStringLiteral("yyyyMMdd"))));
        for (const char *side : {"sender", "beneficiary"}) {
            const bool sender = qstrcmp(side, "sender") == 0;
            const QString prefix = QString::fromLatin1(sender != swapped ? "payer_" : "ben_");
            auto v = [&](const char *name) {
                if (qstrcmp(name, "account") == 0 && sender == debit)
                    return x(account);
                return x(p.value(prefix + QString::fromLatin1(name)).toString());
            };
            body.append(
                QStringLiteral("<%1><name>%2</name><inn>%3</inn><kpp>%4</kpp><account>%5</account>"
                               "<bic>%6</bic><bankname>%7</bankname><bankcab>%8</bankcab></%1>")
                    .arg(QString::fromLatin1(side), v("name"), v("inn"), v("kpp"), v("account"),
                         v("bic"), v("bank"), v("ca")));
        }
        QString details = field(p, "details");
        details.replace(QLatin1Char('\r'), QLatin1Char(' '));
        details.replace(QLatin1Char('\n'), QLatin1Char(' '));
        body.append(QStringLiteral("<details>%1</details>").arg(x(details)));
        if (!field(p, "stp").isEmpty() || !field(p, "f104").isEmpty()) {
            body.append(
                QStringLiteral(
                    "<tax><taxdrawerstatus>%1</taxdrawerstatus><cbc>%2</cbc><oktmo>%3</oktmo>"
                    "<taxreason>%4</taxreason><taxperiod>%5</taxperiod><taxdocnumber>%6</"
                    "taxdocnumber>"
                    "<taxdocdate>%7</taxdocdate><taxpaytkind>%8</taxpaytkind><uin>%9</uin></tax>")
                    .arg(x(field(p, "stp")), x(field(p, "f104")), x(field(p, "f105")),
                         x(field(p, "f106")), x(field(p, "f107")), x(field(p, "f108")),
                         x(field(p, "f109")), x(field(p, "f110")), x(field(p, "uin"))));
        }
        body.append(QStringLiteral("</payment>"));
        body.append(QStringLiteral("</document>"));
    }
    body.append(QStringLiteral("</payments>"));
    return BankEnvelope::compose(QStringLiteral("SYNC"),
                                 QStringLiteral("ДОКУМЕНТЫ ПО СЧЕТУ ") + account, body);
}

QString BankReports::accountsPage(const BankClient &client)
{
    QString html =
        QStringLiteral("<html><head><meta charset=\"windows-1251\"><title>%1</title></head><body>"
                       "<h2>%1</h2><p>%2, ИНН %3</p><table border=\"1\" cellspacing=\"0\">"
                       "<tr><th>Счет</th><th>Валюта</th><th>Остаток</th></tr>")
            .arg(x(m_config.bankName), x(client.name), x(client.inn));
    for (const BankAccount &account : client.accounts) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=\"right\">%3</td></tr>")
                    .arg(account.number, account.currencyCode(), money(balance(account.number)));
    }
    html += QStringLiteral("</table><p>Информация на %1</p></body></html>")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    return html;
}

QString BankReports::statementPage(const StatementRequest &r)
{
    QString html =
        QStringLiteral(
            "<html><head><meta charset=\"windows-1251\"><title>Выписка</title></head><body>"
            "<h2>Выписка по счету %1</h2><p>за период с %2 по %3</p>"
            "<p>Входящий остаток: %4</p><table border=\"1\" cellspacing=\"0\">"
            "<tr><th>Дата</th><th>Номер</th><th>Корреспондент</th><th>Дебет</th><th>Кредит</th>"
            "<th>Назначение</th></tr>")
            .arg(r.account, dmy(r.from), dmy(r.to), money(balance(r.account, r.from.addDays(-1))));
    for (const Movement &m : movements(r.account, r.from, r.to)) {
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td align=\"right\">%4</td>"
                           "<td align=\"right\">%5</td><td>%6</td></tr>")
                .arg(dmy(m.booked), x(field(m.payment, "docnumber")), x(counterparty(m)),
                     m.amount < 0 ? money(-m.amount) : QString(),
                     m.amount > 0 ? money(m.amount) : QString(), x(field(m.payment, "details")));
    }
    html += QStringLiteral("</table><p>Исходящий остаток: %1</p></body></html>")
                .arg(money(balance(r.account, r.to)));
    return html;
}

QString BankReports::statementText(const StatementRequest &r)
{
    QStringList lines{
        QStringLiteral("ВЫПИСКА ПО СЧЕТУ ") + r.account,
        QStringLiteral("за период с ") + dmy(r.from) + QStringLiteral(" по ") + dmy(r.to),
        m_config.bankName + QStringLiteral(", БИК ") + m_config.bic,
        QString(),
        QStringLiteral("Входящий остаток: ") + money(balance(r.account, r.from.addDays(-1))),
        QString()};
    for (const Movement &m : movements(r.account, r.from, r.to)) {
        lines.append(dmy(m.booked) + QLatin1Char(' ') + cell(field(m.payment, "docnumber"), 8) +
                     QLatin1Char(' ') + cell(counterparty(m), 30) + QLatin1Char(' ') +
                     (m.amount < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                     money(qAbs(m.amount)));
    }
    lines.append(QString());
    lines.append(QStringLiteral("Исходящий остаток: ") + money(balance(r.account, r.to)));
    return lines.join(QStringLiteral("\r\n"));
}

QString BankReports::statementSpreadsheet(const StatementRequest &r)
{
    auto row = [](const QStringList &cells, const QList<bool> &numeric) {
        QString out = QStringLiteral("<Row>");
        for (int i = 0; i < cells.size(); ++i) {
            out += QStringLiteral("<Cell><Data ss:Type=\"%1\">%2</Data></Cell>")
                       .arg(numeric.value(i) ? QStringLiteral("Number") : QStringLiteral("String"),
                            x(cells.at(i)));
        }
        return out + QStringLiteral("</Row>");
    };
    QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"),
        QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                       "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"),
        QStringLiteral("<Worksheet ss:Name=\"%1\"><Table>").arg(r.account),
        row({QStringLiteral("Выписка по счету ") + r.account, dmy(r.from), dmy(r.to)}, {}),
        row({QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Корреспондент"),
             QStringLiteral("Дебет"), QStringLiteral("Кредит"), QStringLiteral("Назначение")},
            {})};
    for (const Movement &m : movements(r.account, r.from, r.to)) {
        lines.append(row({dmy(m.booked), field(m.payment, "docnumber"), counterparty(m),
                          money(m.amount < 0 ? -m.amount : 0), money(m.amount > 0 ? m.amount : 0),
                          field(m.payment, "details")},
                         {false, false, false, true, true, false}));
    }
    lines.append(
        row({QStringLiteral("Исходящий остаток"), money(balance(r.account, r.to))}, {false, true}));
    lines.append(QStringLiteral("</Table></Worksheet></Workbook>"));
    return lines.join(QStringLiteral("\r\n"));
}

QString BankReports::statement1C(const StatementRequest &r)
{
    const QList<Movement> list = movements(r.account, r.from, r.to);
    double debit = 0, credit = 0;
    for (const Movement &m : list)
        (m.amount < 0 ? debit : credit) += qAbs(m.amount);
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines{QStringLiteral("1CClientBankExchange"),
                      QStringLiteral("ВерсияФормата=1.03"),
                      QStringLiteral("Кодировка=Windows"),
                      QStringLiteral("Отправитель=") + m_config.bankName,
                      QStringLiteral("Получатель=1С:Предприятие"),
                      QStringLiteral("ДатаСоздания=") + dmy(now.date()),
                      QStringLiteral("ВремяСоздания=") + now.toString(QStringLiteral("HH:mm:ss")),
                      QStringLiteral("ДатаНачала=") + dmy(r.from),
                      QStringLiteral("ДатаКонца=") + dmy(r.to),
                      QStringLiteral("РасчСчет=") + r.account,
                      QStringLiteral("СекцияРасчСчет"),
                      QStringLiteral("ДатаНачала=") + dmy(r.from),
                      QStringLiteral("ДатаКонца=") + dmy(r.to),
                      QStringLiteral("РасчСчет=") + r.account,
                      QStringLiteral("НачальныйОстаток=") +
                          money(balance(r.account, r.from.addDays(-1))),
                      QStringLiteral("ВсегоПоступило=") + money(credit),
                      QStringLiteral("ВсегоСписано=") + money(debit),
                      QStringLiteral("КонечныйОстаток=") + money(balance(r.account, r.to)),
                      QStringLiteral("КонецРасчСчет")};
    for (const Movement &m : list) {
        const QVariantMap &p = m.payment;
        const QDate docDate = QDate::fromString(field(p, "docdate"), QStringLiteral("yyyy-MM-dd"));
        auto flat = [](QString text) {
            return text.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        };
        lines +=
            {QStringLiteral("СекцияДокумент=Платежное поручение"),
             QStringLiteral("Номер=") + field(p, "docnumber"),
             QStringLiteral("Дата=") + dmy(docDate.isValid() ? docDate : m.booked),
             QStringLiteral("Сумма=") + money(p.value(QStringLiteral("amount")).toDouble()),
             QStringLiteral("ПлательщикСчет=") + field(p, "payer_account"),
             QStringLiteral("Плательщик=") + flat(field(p, "payer_name")),
             QStringLiteral("ПлательщикИНН=") + field(p, "payer_inn"),
             QStringLiteral("ПлательщикКПП=") + field(p, "payer_kpp"),
             QStringLiteral("ПлательщикРасчСчет=") + field(p, "payer_account"),
             QStringLiteral("ПлательщикБанк1=") + flat(field(p, "payer_bank")),
             QStringLiteral("ПлательщикБИК=") + field(p, "payer_bic"),
             QStringLiteral("ПлательщикКорсчет=") + field(p, "payer_ca"),
             QStringLiteral("ПолучательСчет=") + field(p, "ben_account"),
             QStringLiteral("Получатель=") + flat(field(p, "ben_name")),
             QStringLiteral("ПолучательИНН=") + field(p, "ben_inn"),
             QStringLiteral("ПолучательКПП=") + field(p, "ben_kpp"),
             QStringLiteral("ПолучательРасчСчет=") + field(p, "ben_account"),
             QStringLiteral("ПолучательБанк1=") + flat(field(p, "ben_bank")),
             QStringLiteral("ПолучательБИК=") + field(p, "ben_bic"),
             QStringLiteral("ПолучательКорсчет=") + field(p, "ben_ca"),
             (m.amount < 0 ? QStringLiteral("ДатаСписано=") : QStringLiteral("ДатаПоступило=")) +
                 dmy(m.booked),
             QStringLiteral("ВидОплаты=01"),
             QStringLiteral("Очередность=") + field(p, "priority"),
             QStringLiteral("НазначениеПлатежа=") + flat(field(p, "details")),
             QStringLiteral("КонецДокумента")};
    }
    lines.append(QStringLiteral("КонецФайла"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
