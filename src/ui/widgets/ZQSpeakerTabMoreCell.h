#pragma once
// A row of the speaker bar's speaker pop-up: the speaker's name in the regular GUI font at 14
// points. The owner fills the text.

#include <QWidget>

class QLabel;

class ZQSpeakerTabMoreCell : public QWidget
{
    Q_OBJECT
public:
    explicit ZQSpeakerTabMoreCell(QWidget *parent = nullptr);
    QLabel *speakerName() const { return m_speakerName; }

private:
    QLabel *m_speakerName = nullptr;
};
