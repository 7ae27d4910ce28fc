/*
 * Builds the phase's log text from its kind's enum name through Qt's meta-object data.
 */
#include "app/DictationPhase.h"

#include <QMetaEnum>

QString DictationPhase::describe() const
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
    switch (kind) {
    // Only recording adds the command flag, and only done and notice add their text.
    case Kind::recording: return name + (command ? QStringLiteral("(command)") : QStringLiteral("(dictation)"));
    case Kind::done:
    case Kind::notice: return name + u'(' + text + u')';
    default: return name;
    }
}
