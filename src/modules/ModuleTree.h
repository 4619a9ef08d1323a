#pragma once

#include <QList>
#include <QString>

// One node of the start menu: a caption, a picture name and the module code
// it opens (0 for a node that only groups others).
struct ModuleNode
{
    QString caption;
    QString picture;
    int code = 0;
    QList<ModuleNode> children;
};

// The module tree of the open database for a user with or without the
// exchange right: the client, its accounts with their documents and
// statements, templates, currency control, the internet bank when enabled,
// the in-box, the out-box (exchange right only) and the bank's letters.
ModuleNode BuildModuleTree(bool acPost);

// The account designation a node's caption starts with (its first 20 characters).
QString AccountOfNodeCaption(const QString &caption);
