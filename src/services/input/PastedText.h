#pragma once

#include <QMimeData>
#include <QString>
#include <QtGlobal>
#include <memory>

// What Tovrin knows about one paste while its text is on the clipboard.
struct PasteState {
    quint64 target = 0;      // the window pasted into; 0: none, so no request counts
    bool targetIsOwn = false;  // one of Tovrin's own windows, which reads the text without a request
    bool lookedAt = false;   // the target's client asked which formats the clipboard holds
    bool fetched = false;    // the target's client asked for the text itself
};

// The pasted text as clipboard data (CLIPBOARD, and PRIMARY for the xterm
// family), tied to its paste. The state outlives the data, which the clipboard
// deletes when it is replaced.
class PastedText : public QMimeData {
public:
    PastedText(const QString& text, bool transient, std::shared_ptr<PasteState> paste);
    const std::shared_ptr<PasteState>& paste() const { return m_paste; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<PasteState> m_paste;
};
