#pragma once

#include "print/ui/TextViewerActions.h"

// The read-only text viewer with save and print.
class TdgText : public TextViewerDialog
{
    Q_OBJECT
public:
    explicit TdgText(const QString &text, QWidget *parent = nullptr);
};

// Shows any text in the viewer, maximised.
void ShowTextViewer(const QString &text, QWidget *parent = nullptr);
