#include "services/input/PastedText.h"

#include "services/input/TextInserter.h"

PastedText::PastedText(const QString& text, bool transient, std::shared_ptr<PasteState> paste)
    : m_paste(std::move(paste))
{
    setText(text);
    if (transient) {
        setData(TextInserter::transientType, QByteArray());
        setData(TextInserter::passwordManagerHintType, QByteArrayLiteral("secret"));
    }
}

QVariant PastedText::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Other programs' requests are told apart before Qt answers them; a read
    // in this process can only come from one of Tovrin's own windows.
    if (m_paste->targetIsOwn) m_paste->fetched = true;
    return QMimeData::retrieveData(mimeType, type);
}
