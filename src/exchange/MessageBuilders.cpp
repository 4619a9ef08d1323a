#include "exchange/MessageBuilders.h"

#include "data/Codepage.h"
#include "data/DataPool.h"
#include "data/Database.h"
#include "data/ProgramConfig.h"
#include "data/Query.h"
#include "data/References.h"
#include "data/Settings.h"
#include "data/TextUtils.h"
#include "exchange/MessageReadBack.h"
#include "exchange/TemplateError.h"
#include "exchange/TextTemplate.h"
#include "exchange/XmlTemplate.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString documentsDataSql(qint64 documentId)
{
    return QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=") +
           IntToText(documentId);
}

QString fieldText(const Query &query, const QString &name)
{
    const int index = query.fieldIndex(name);
    return index >= 0 ? query.field(index).asString() : QString();
}

// A request for an account and a period, from the template of that name.
QString buildAccountRequest(const QString &sid, qint64 accountId, const QDate &first,
                            const QDate &last)
{
    const QString templ =
        ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=\"") + sid +
                   QStringLiteral("\""));
    auto pool = std::make_unique<TDataPool>(sid);
    pool->SetValue(QStringLiteral("Originator"), DataValue(AccountDesignation(accountId)));
    pool->SetValue(QStringLiteral("Date1"), DataValue::date(first));
    pool->SetValue(QStringLiteral("Date2"), DataValue::date(last));
    const ScopedPool scoped(std::move(pool));
    return FillMessageToBank(TemplateLines(templ));
}

QString leftAligned(const QString &text, int width)
{
    QString out = text;
    if (out.size() < width)
        out.resize(width, QLatin1Char(' '));
    return out;
}

// The document's own message as quoted in its stop-payment request: without
// the header (through the "DocumentID:" line) and the closing "NNNN".
QStringList quotedSource(const QString &source)
{
    QStringList lines = TemplateLines(source);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QStringLiteral("DocumentID:"))) {
            lines.remove(0, i + 1);
            break;
        }
    }
    const qsizetype end = lines.indexOf(QStringLiteral("NNNN"));
    if (end >= 0)
        lines.removeAt(end);
    for (QString &line : lines)
        line.prepend(QStringLiteral("> "));
    return lines;
}

// The lines of a template text, kept for the next message of the same
// template: a list of messages is built from one template.
QStringList templateLinesOf(const QString &text)
{
    thread_local QString lastText;
    thread_local QStringList lastLines;
    if (text != lastText || lastText.isNull()) {
        lastLines = TemplateLines(text);
        lastText = text;
    }
    return lastLines;
}

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

QString FillMessageToBank(const QStringList &lines)
{
    QStringList values;
    const QString message =
        FillTextTemplate(lines, DataPools(), TemplateRightLimit, TemplateValues::Escaped, &values);
    CheckMessageReadBack(lines, values, message);
    return message;
}

QString TemplateSidForDocClass(int docClass, bool rouble)
{
    switch (docClass) {
    case 0:
    case 1:
        return rouble ? QStringLiteral("RURPAY") : QStringLiteral("201");
    case 101:
        return QStringLiteral("RURPAY");
    case 201:
    case 202:
    case 203:
    case 204:
        return QString::number(docClass);
    default:
        return QString();
    }
}

QString MessageTypeForDocClass(int docClass, bool rouble)
{
    switch (docClass) {
    case 0:
    case 1:
        return rouble ? QStringLiteral("PAYMENT.RUR") : QStringLiteral("PAYMENT.MT100");
    case 101:
        return QStringLiteral("PAYMENT.RUR");
    case 201:
        return QStringLiteral("PAYMENT.MT100");
    case 202:
        return QStringLiteral("V/BUY");
    case 203:
        return QStringLiteral("V/SELL");
    case 204:
        return QStringLiteral("V/MOVE");
    default:
        return QString();
    }
}

QString TaxString(const Query &document)
{
    static const int widths[] = {20, 11, 2, 10, 15, 10, 2};
    static const QString names[] = {QStringLiteral("F104"), QStringLiteral("F105"),
                                    QStringLiteral("F106"), QStringLiteral("F107"),
                                    QStringLiteral("F108"), QStringLiteral("F109"),
                                    QStringLiteral("F110")};
    const QChar separator(3);
    QString text;
    text.reserve(96);
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            text += separator;
        // Only the separators travel as code 3: a "|" inside a value is
        // escaped like any other, so it cannot pose as a column border.
        // A value is filled out with blanks to its width, a longer one kept whole.
        text += leftAligned(fieldText(document, names[i]), widths[i]);
    }
    return text;
}

bool BuildDocumentMessage(qint64 documentId, const QString &sid, QString &message)
{
    message.clear();
    // Both statements are the same text for every message (the keys are
    // bound), so the connection runs them without preparing them again.
    QString templ;
    qint64 type = 0;
    {
        Query row(QStringLiteral("SELECT [Template], [type] FROM [Templates] WHERE [SID]=:sid"));
        row.bind(QStringLiteral("sid"), sid);
        row.open();
        if (!row.eof()) {
            templ = row.field(0).asString();
            type = row.field(1).asInteger();
        }
    }
    Query document(QStringLiteral("SELECT * FROM [v_DocumentsData] WHERE [Documents.ID]=:id"),
                   QStringLiteral("v_DocumentsData"));
    document.bind(QStringLiteral("id"), documentId);
    document.open();
    if (document.eof())
        return false;
    const ScopedPool pool(PoolFromDataSet(document));
    pool.pool()->SetValue(QStringLiteral("TaxString"), DataValue(TaxString(document)));
    if (type == 1) {
        message = FillMessageToBank(templateLinesOf(templ));
        return true;
    }
    if (type == 2) {
        const QStringList lines = TemplateLines(templ);
        CheckXmlTemplateValues(lines, DataPools());
        message = FillXmlTemplate(lines);
        return true;
    }
    return false;
}

bool BuildStopPaymentMessage(qint64 documentId, QString &message)
{
    message.clear();
    int docClass = 0;
    qint64 accountId = 0;
    {
        const auto row = OpenQuery(QStringLiteral("SELECT * FROM [Documents] WHERE [ID]=") +
                                   IntToText(documentId));
        if (!row->eof()) {
            docClass = int(row->field(QStringLiteral("DocClass")).asInteger());
            accountId = row->field(QStringLiteral("AccountID")).asInteger();
        }
    }
    const bool rouble = IsRoubleDesignation(AccountDesignation(accountId));
    QString source;
    // A source that cannot be built leaves the quoted part empty.
    if (!BuildDocumentMessage(documentId, TemplateSidForDocClass(docClass, rouble), source))
        source.clear();
    const QStringList quoted = quotedSource(source);

    const QString templ =
        ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=\"STOPPAY\""));
    QString filled;
    {
        const ScopedPool pool(PoolFromQuery(documentsDataSql(documentId)));
        filled = FillMessageToBank(TemplateLines(templ));
    }
    QStringList lines = TemplateLines(filled);
    const qsizetype at = lines.indexOf(QStringLiteral("{SourceDocument}"));
    if (at >= 0) {
        lines.removeAt(at);
        for (qsizetype i = 0; i < quoted.size(); ++i)
            lines.insert(at + i, quoted[i]);
    }
    // The bank finds the document to stop by the reference it was sent
    // under: the first line that begins with "ReferenceID:", else any line
    // that holds the key. A name or a purpose below may wrap onto such a
    // line, so the document's own reference follows the subject line, before
    // any text of the document.
    const QString reference = FindReference(documentId, RefTabDocuments);
    if (!reference.isEmpty()) {
        const auto subject = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("SUBJECT:"));
        });
        lines.insert(subject == lines.end() ? 0 : subject - lines.begin() + 1,
                     leftAligned(QStringLiteral("ReferenceID:"), 21) + reference);
    }    for (const QString &line : std::as_const(lines))
        message += line + QStringLiteral("\r\n");
    return true;
}

bool BuildStatementRequest(qint64 accountId, const QDate &first, const QDate &last,
                           QString &message)
{
    message = buildAccountRequest(QStringLiteral("STMTREQ"), accountId, first, last);
    return true;
}

bool BuildSyncRequest(qint64 accountId, const QDate &first, const QDate &last, QString &message)
{
    message = buildAccountRequest(QStringLiteral("SYNCREQ"), accountId, first, last);
    return true;
}

bool BuildTextMessage(const QString &text, QString &message)
{
    const QString templ =
        ScalarText(QStringLiteral("SELECT [Template] FROM [Templates] WHERE [SID]=") +
                   QuotedStr(QStringLiteral("MSG")));
    auto pool = std::make_unique<TDataPool>(QStringLiteral("Data"));
    pool->SetValue(QStringLiteral("Message"), DataValue(text));
    pool->SetValue(QStringLiteral("TheDate"), DataValue::date(QDate::currentDate()));
    const ScopedPool scoped(std::move(pool));
    message = FillMessageToBank(TemplateLines(templ));
    return true;
}

QString UpdateTemplateFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(
            QStringLiteral("cannot read the template file %1: %2").arg(path, file.errorString()));
    const QString text =
        TemplateLines(decodeUtf8OrCp1251(file.readAll())).join(QStringLiteral("\r\n"));
    const QString sid = QFileInfo(path).completeBaseName().toUpper();
    const QString insert =
        QStringLiteral("INSERT INTO [Templates] ([SID],[Template],[type]) VALUES (") +
        QuotedStr(sid) + QLatin1Char(',') + QuotedStr(text) + QStringLiteral(",1)");

    // The statement as one line, ready to go into an update script.
    QString copy = insert;
    copy.replace(QStringLiteral("\\n"), QStringLiteral("\\m"));
    copy.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    copy.replace(QLatin1Char('\n'), QStringLiteral("\\r"));
    const QString folder = ProgramFolder();
    QDir().mkpath(folder);
    QFile out(folder + programFileName() + QLatin1Char(' ') + sid + QStringLiteral(".TXT"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(toCp1251(copy + QStringLiteral("\r\n"))) < 0 || !out.flush())
        throw TemplateError(
            QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    out.close();

    DbTransaction transaction;
    ExecSQL(QStringLiteral("DELETE FROM [Templates] WHERE SID=") + QuotedStr(sid));
    ExecSQL(insert);
    transaction.commit();
    return sid;
}
