#pragma once

#include <QWidget>

class Label;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The large target of the Files pane: a dashed rounded rectangle that takes a
// dropped file (the first, when several are dropped) and shows either the
// invitation with "Choose file…" or the running transcription.
class DropZone : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(QWidget* parent = nullptr);

    // Shows the running transcription of `fileName`, or (empty) the invitation.
    void setWorking(const QString& fileName);
    // How far it has got, 0...1; 0 shows a busy bar.
    void setProgress(double fraction);

    bool targeted() const { return m_targeted; }
    QPushButton* chooseButton() const { return m_choose; }
    QProgressBar* progressBar() const { return m_progress; }

signals:
    void fileDropped(const QString& path);
    void chooseRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTargeted(bool targeted);
    void refreshWorkingText();

    bool m_targeted = false;
    QWidget* m_idle = nullptr;
    QWidget* m_busy = nullptr;
    QPushButton* m_choose = nullptr;
    QProgressBar* m_progress = nullptr;
    Label* m_workingLabel = nullptr;
    QString m_fileName;
};
