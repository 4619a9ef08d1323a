#pragma once

// An UpdateHost that answers every question the same way and keeps what the
// update work showed, for the tests to look at.

#include "update/UpdateHost.h"

#include <QList>
#include <QString>
#include <QStringList>

struct UpdateHostRecorder : UpdateHost
{
    bool answer = true;        // confirmScript and ask
    bool programAnswer = true; // ask about a new program build
    QStringList messages;      // "caption|text" of message()
    QStringList notices;       // "heading|text" of notice()
    QStringList questions;     // headings of ask()
    QList<StepResult> steps;
    QString description;
    int closedModules = 0;

    bool confirmScript(const QString &, const QString &text) override
    {
        description = text;
        return answer;
    }
    void stepDone(const StepResult &result) override { steps.append(result); }
    void message(const QString &text, const QString &caption, bool) override
    {
        messages.append(caption + u'|' + text);
    }
    bool ask(const QString &, const QString &heading, int) override
    {
        questions.append(heading);
        return heading.startsWith(QStringLiteral("Доступна новая версия")) ? programAnswer : answer;
    }
    void notice(const QString &text, const QString &heading, int) override
    {
        notices.append(heading + u'|' + text);
    }
    void busy(const QString &) override {}
    void closeModules() override { ++closedModules; }
};
