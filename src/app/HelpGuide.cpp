/*
 * Finds the user guide and its pictures, and maps windows to guide pages. GuideFolder picks the
 * folder: the environment variable, then the installed share folder, then the source tree.
 * GuidePictureFile resolves a picture a page names, first beside the page and then by file name in
 * the picture folders. WithoutMissingPictures uses it to drop Markdown picture links that resolve
 * to nothing. HeadingAnchor gives the anchors used in the HelpTopics table, which HelpTopicFor
 * searches by objectName.
 */
#include "app/HelpGuide.h"

#include "SourceDir.h"

#include "data/ProgramConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

QString GuideFolder()
{
    // An empty variable counts as unset. A set one is used as given, only cleaned, even when the
    // folder does not exist.
    const QString configured = qEnvironmentVariable("TALIRON_GUIDE_DIR");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    const QString share = ProgramShareFolder();
    // The installed guide is used only when its folder exists; otherwise the source-tree path
    // compiled into the program is returned unchecked.
    if (!share.isEmpty() && QFileInfo(share + QStringLiteral("/guide")).isDir())
        return share + QStringLiteral("/guide");
    return QStringLiteral(TALIRON_SOURCE_DIR "/docs/guide");
}

QStringList GuidePictureFolders()
{
    return {GuideFolder() + QStringLiteral("/images"),
            QStringLiteral(TALIRON_BUILD_DIR "/screenshots")};
}

QString GuidePictureFile(const QString &pageFile, const QString &name)
{
    // A name with a scheme other than file, such as http, is never resolved to a local file.
    const QUrl url(name);
    if (!url.scheme().isEmpty() && !url.isLocalFile())
        return QString();
    // A file: URL gives its local path. A plain relative name such as images/login.png keeps its
    // path, which is tried relative to the page's folder.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QString beside = QFileInfo(pageFile).dir().filePath(path);
    if (QFileInfo(beside).isFile())
        return beside;
    // Example: images/login.png that is not beside the page is looked for as login.png in the
    // guide's images folder, then in the build's screenshots folder.
    const QString fileName = QFileInfo(path).fileName();
    for (const QString &folder : GuidePictureFolders()) {
        const QString candidate = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

QString WithoutMissingPictures(const QString &markdown, const QString &pageFile)
{
    // ![caption](target) or ![caption](target "title"); pictures on the web
    // are left to the browser.
    static const QRegularExpression picture(
        QStringLiteral(R"(!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\))"));
    // text collects the Markdown between dropped pictures, and done is the offset just past the
    // last one dropped. Kept pictures are not copied here; they stay inside the next span that is
    // copied.
    QString text;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : picture.globalMatch(markdown)) {
        const QString target = match.captured(1);
        const QUrl url(target);
        const bool remote = !url.scheme().isEmpty() && !url.isLocalFile();
        if (remote || !GuidePictureFile(pageFile, target).isEmpty())
            continue;
        text += QStringView(markdown).mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
    }
    // With nothing dropped, the Markdown is returned as it came.
    if (done == 0)
        return markdown;
    text += QStringView(markdown).mid(done);
    return text;
}

QString GuideHomePage()
{
    return GuideFolder() + QStringLiteral("/README.md");
}

QString HeadingAnchor(const QString &heading)
{
    QString anchor;
    // Example: "  Код из SMS!" becomes "код-из-sms". Each blank becomes its own '-', so two blanks
    // give "--"; tabs and punctuation are dropped.
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

const QList<QPair<QString, QString>> &HelpTopics()
{
    // Built once, on the first call. The part after '#' has to equal HeadingAnchor of the
    // chapter's heading for the link to land, and several windows may share one topic.
    static const QList<QPair<QString, QString>> topics = {
        {QStringLiteral("TdgLogin"), QStringLiteral("start.md#вход-в-программу")},
        {QStringLiteral("ServerDatabaseDialog"),
         QStringLiteral("start.md#база-данных-на-сервере-postgresql")},
        {QStringLiteral("TdgNewDatabase"), QStringLiteral("start.md#первый-запуск-создание-новой-базы")},
        {QStringLiteral("TdgSettings"), QStringLiteral("configuration.md#окно-настройки")},
        {QStringLiteral("TpdPayment"), QStringLiteral("payment-order.md")},
        {QStringLiteral("TdgTax"), QStringLiteral("payment-order.md#налоговый-платеж")},
        {QStringLiteral("TdgNds"), QStringLiteral("payment-order.md#сумма-ндс-и-назначение")},
        {QStringLiteral("TdgBeneficiary"), QStringLiteral("payment-order.md#получатель")},
        {QStringLiteral("TdgDocTemplates"), QStringLiteral("payment-order.md#получатель")},
        {QStringLiteral("TdgSelectBIC"), QStringLiteral("directory.md")},
        {QStringLiteral("TpdMT100"), QStringLiteral("currency.md")},
        {QStringLiteral("TpdDocVBuy"), QStringLiteral("currency.md")},
        {QStringLiteral("TpdDocVSell1"), QStringLiteral("currency.md")},
        {QStringLiteral("TpdDocValmove"), QStringLiteral("currency.md")},
        {QStringLiteral("TpdAbstractDocument"), QStringLiteral("currency.md")},
        {QStringLiteral("TdgSmscode"), QStringLiteral("exchange.md#код-из-sms")},
        {QStringLiteral("TdgIe"), QStringLiteral("exchange.md#если-обмен-не-проходит")},
        {QStringLiteral("TdgStmtRequest"), QStringLiteral("statements.md#выписки")},
        {QStringLiteral("TdgUpdate"), QStringLiteral("updates.md")},
        {QStringLiteral("TdgBrowser"), QStringLiteral("printing.md")},
        {QStringLiteral("TpiDocuments"), QStringLiteral("main-window.md#списки")},
        {QStringLiteral("TpiStatements"), QStringLiteral("statements.md")},
        {QStringLiteral("TpiOutBox"), QStringLiteral("exchange.md#как-документ-попадает-в-банк")},
        {QStringLiteral("TpiInBox"), QStringLiteral("exchange.md#что-приходит-из-банка")},
        {QStringLiteral("TpiMail"), QStringLiteral("exchange.md#что-приходит-из-банка")},
        {QStringLiteral("TpiBnkSeek"), QStringLiteral("directory.md")},
        {QStringLiteral("TpiVireline"), QStringLiteral("internet-bank.md")},
        {QStringLiteral("TpiUsers"), QStringLiteral("users-and-templates.md#пользователи")},
        {QStringLiteral("TpdUsers"), QStringLiteral("users-and-templates.md#пользователи")},
        {QStringLiteral("TpiDocTemplates"), QStringLiteral("users-and-templates.md#шаблоны-платежей")},
        {QStringLiteral("TpdDocTemplates"), QStringLiteral("users-and-templates.md#шаблоны-платежей")},
        {QStringLiteral("TpiAccounts"), QStringLiteral("users-and-templates.md#лицевые-счета")},
        {QStringLiteral("MainForm"), QStringLiteral("main-window.md")},
        {QStringLiteral("TApplicationMenu"), QStringLiteral("main-window.md#меню-старт")},
    };
    return topics;
}

QString HelpTopicFor(const QString &objectName)
{
    // Linear search with exact, case-sensitive names; the first entry for a name wins.
    for (const auto &[name, topic] : HelpTopics()) {
        if (name == objectName)
            return topic;
    }
    return QString();
}
