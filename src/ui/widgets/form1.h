#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <QWidget>

#include <atomic>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The program's one window. It lays out its controls at their design
// measures and routes their events to the card commands and the shutdown.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    Form1(CardApi &cards, const CardTable &table, QWidget *parent = nullptr);

    // Claims the giving back of the cards and tells whether it was claimed
    // already: the window's close and the last-resort close at exit (which may
    // run on another thread) each claim first, so only one of them closes.
    bool claimUnload() { return m_unloaded.exchange(true); }

    // The status line, which is also the window's description.
    void showStatus(const QString &text);

    QLabel *Label7 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Text6 = nullptr;
    QPushButton *Command2 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label11 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Command3 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setTabOrder();
    void connectEvents();
    void readCard();
    void writeCard();

    CardApi &m_cards;
    const CardTable &m_table;
    std::atomic<bool> m_unloaded = false;
};
