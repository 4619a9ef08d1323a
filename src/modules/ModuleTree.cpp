/*
 * Builds the start-menu tree from the settings and the Accounts table. The client node gets one
 * child per account, each with a documents node and a statements node. The fixed folders and mail
 * nodes follow, and two of them appear only when a setting or the exchange right allows.
 * AccountOfNodeCaption reads an account back from a caption this tree wrote.
 */
#include "modules/ModuleTree.h"

#include "data/Query.h"
#include "data/Settings.h"

namespace {

// Wraps the aggregate so a leaf can leave out its children; the child list is moved into the node,
// not copied.
ModuleNode node(const QString &caption, const QString &picture, int code,
                QList<ModuleNode> children = {})
{
    return ModuleNode{caption, picture, code, std::move(children)};
}

} // namespace

ModuleNode BuildModuleTree(bool acPost)
{
    ModuleNode root = node(GetSetting(QStringLiteral("Client.Name")), QStringLiteral("USER"), 1);
    const auto accounts = OpenQuery(QStringLiteral("SELECT * FROM [Accounts] ORDER BY [Designation]"));
    for (; !accounts->eof(); accounts->next()) {
        // The row whose ID is 0 gets no node in the tree.
        if (accounts->field(QStringLiteral("ID")).asInteger() == 0)
            continue;
        QString caption = accounts->field(QStringLiteral("Designation")).asString();
        // The code is characters 6 to 8 of the designation. Any code other than 810 appends its
        // letter code in parentheses after the designation, so every caption still begins with the
        // designation itself.
        const QString currency = caption.mid(5, 3);
        if (currency != u"810")
            caption += QStringLiteral(" (") + CurrencyLetterCode(currency) + QLatin1Char(')');
        root.children.append(node(caption, QStringLiteral("ACCOUNT"), 0,
                                  {node(QStringLiteral("Документы"), QStringLiteral("DOCUMENTS"), 10),
                                   node(QStringLiteral("Выписки"), QStringLiteral("STATEMENTS"), 11)}));
    }
    QList<ModuleNode> top;
    top.append(root);
    top.append(node(QStringLiteral("Шаблоны"), QStringLiteral("CLOSED FOLDER"), 0,
                    {node(QStringLiteral("Шаблоны сообщений"), QStringLiteral("DOCS FOLDER"), 92)}));
    top.append(node(QStringLiteral("Валютный контроль 181-и"), QStringLiteral("CLOSED FOLDER"), 0,
                    {node(QStringLiteral("Сведения о вал операциях"), QStringLiteral("DOCUMENTS"), 41),
                     node(QStringLiteral("Справки о подтв документах"), QStringLiteral("DOCUMENTS"), 42)}));
    if (GetSetting(QStringLiteral("vireline")) == u"1")
        top.append(node(QStringLiteral("Vireline"), QStringLiteral("ACCOUNT"), 185));
    top.append(node(QStringLiteral("Входящие сообщения"), QStringLiteral("INBOX"), 21));
    if (acPost)
        top.append(node(QStringLiteral("Отправка"), QStringLiteral("OUTBOX"), 20));
    top.append(node(QStringLiteral("Сообщения банка"), QStringLiteral("MAIL"), 22));
    // The invisible root of the tree holds the top-level nodes.
    return node(QString(), QString(), 0, top);
}

QString AccountOfNodeCaption(const QString &caption)
{
    // Relies on BuildModuleTree writing each account caption as the designation first, with any
    // currency suffix after it.
    return caption.left(20);
}
