#pragma once

#include "print/ui/TextViewerActions.h"

// The viewer of a text read from the database (statements, messages, letters).
class TdgBrowser : public TextViewerDialog
{
    Q_OBJECT
public:
    TdgBrowser(const QString &caption, const QString &text, QWidget *parent = nullptr);
};

// Shows the first column of the first row the statement returns.
void ShowQueryText(const QString &caption, const QString &sql, QWidget *parent = nullptr);
// ShowQueryText with the caption "Текстовое сообщение".
void ShowMessageText(const QString &sql, QWidget *parent = nullptr);
