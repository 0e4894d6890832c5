#ifndef BAREWINDOW_H
#define BAREWINDOW_H

#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The floor for the window: a plain Qt window of the same size with a QTreeWidget holding the
// same items (the element name as text, the value as item data; an add-on entry shows its Name
// and a tick as the program's rows do), a line edit and a check box that edit the current item's
// value, and the same commands done the direct Qt way.
class BareWindow : public QWidget
{
public:
    BareWindow();

    // Reads the launch file into the tree; false when it is not well-formed.
    bool load(const QString &path);

    void newEntry();
    void deleteEntry();
    void clearStructure();

    QTreeWidget *tree = nullptr;
    QLineEdit *edit = nullptr;
    QCheckBox *check = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentChanged(QTreeWidgetItem *current);
    void showEntry(QTreeWidgetItem *item);
};

// Milliseconds from t0 (CLOCK_MONOTONIC nanoseconds, passed by the parent process) to now, and
// the peak resident memory of this process in kB.
double millisecondsSince(qint64 t0);
qint64 peakMemoryKb();

// Once the tree's viewport has painted for the first time, prints "<ms> <peak kB>" and ends the
// process at once, without tearing anything down.
void reportFirstPaint(QWidget *viewport, qint64 t0);

// Nanoseconds on CLOCK_MONOTONIC, the clock both processes of a measure read.
qint64 monotonicNs();

// Once the view has painted its first rows, shows its last ones (as a user who scrolls down
// before closing), and once those have painted calls then.
void afterLastRowsPainted(QAbstractScrollArea *view, std::function<void()> then);

// Prints monotonicNs() on a line of its own: the moment from which the parent process times.
void printMoment();

#endif // BAREWINDOW_H
