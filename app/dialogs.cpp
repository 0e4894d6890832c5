/*
 * Runs the program's boxes modally: a call returns only once the user has answered, so callers act
 * on the result in their next statement. Message texts pass through boxText first, while prepared
 * dialogs run as they come and stay the caller's.
 */
#include "dialogs.h"

#include "boxtext.h"
#include "programinfo.h"

#include <QFileDialog>
#include <QPushButton>

QMessageBox::StandardButton WidgetDialogs::askToSave(QWidget *parent, const QString &question)
{
    // The confirmation box speaks German in both interface languages, as the original Windows
    // box of the program did; these captions are therefore not translated.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigen"), boxText(question),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    // Only the captions change; the buttons keep their standard values, which standardButton()
    // maps back to below.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // A stray Enter thus neither saves nor discards anything.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // A box that ends without a clicked button counts as Cancel, so the window stays open.
    return clicked ? box.standardButton(clicked) : QMessageBox::Cancel;
}

void WidgetDialogs::showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(applicationTitle), boxText(text),
        QMessageBox::Ok, parent);
    box.exec();
}

void WidgetDialogs::showError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(applicationTitle), boxText(text),
        QMessageBox::Ok, parent);
    box.exec();
}

QString WidgetDialogs::chooseFile(QFileDialog &dialog)
{
    // Even after a cancel the caller can still read the dialog, as TForm1 does for the picked
    // filter.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

int WidgetDialogs::runDialog(QDialog &dialog)
{
    return dialog.exec();
}
