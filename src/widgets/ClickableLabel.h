#pragma once

#include <QLabel>
#include <functional>

// A label that reports a double click (the login dialog's path, the status
// bar's out-box pane).
class ClickableLabel : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (onDoubleClick)
            onDoubleClick();
        QLabel::mouseDoubleClickEvent(event);
    }
};
