#pragma once

#include <QStringList>

class QWidget;

// The command "Шаблоны сообщений": asks for one or more template files
// (which must exist) and loads each with UpdateTemplateFromFile, in order.
// Returns the names of the templates loaded; none when the dialog is
// cancelled. Throws TemplateError or DbError for the first file that cannot
// be loaded; the files before it stay loaded.
QStringList UpdateTemplatesDialog(QWidget *parent = nullptr);
