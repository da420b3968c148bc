/*
 * Stands in for the window's modal questions, so a test runs without a user. An override takes the
 * front answer from the queue for its kind of question and returns it at once; message boxes, file
 * dialogs and the folder picker are recorded first. An empty queue fails the test through
 * ADD_FAILURE, which does not stop it, so a cancelling value is still returned and the window
 * carries on. Open and save dialogs share one queue, as do both printer dialogs, so their answers
 * must be scripted in the order the window asks.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

int ScriptedDialogs::MessageBox(QWidget*, TMsgType type, const QString& caption, const QString& text, int buttons,
                                int defaultButton)
{
    boxes.push_back({type, caption, text, buttons, defaultButton});
    // The box is recorded before the callback runs, and the reference it gets holds only until
    // boxes grows or is cleared.
    if (whileAsking)
        whileAsking(boxes.back());
    if (boxAnswers.empty()) {
        // An unexpected box is a failure of the test, unless it only informs.
        if (buttons != mbOK)
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
        // Takes the least committing button on offer: mbYes | mbNo | mbCancel gives mbCancel,
        // mbYes | mbNo gives mbNo, and mbOK alone gives mbOK.
        return buttons & mbCancel ? mbCancel : buttons & mbNo ? mbNo : mbOK;
    }
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::OpenFile(QWidget*, const TFileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected open dialog";
        return QString();
    }
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::SaveFile(QWidget*, const TFileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected save dialog";
        return QString();
    }
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::BrowseFolder(QWidget*, const QString& startFolder)
{
    folderStarts.push_back(startFolder);
    if (folderAnswers.empty()) {
        ADD_FAILURE() << "unexpected folder picker";
        return QString();
    }
    const QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::ShowInput(TInputDlg& dialog)
{
    if (inputAnswers.empty()) {
        ADD_FAILURE() << "unexpected input dialog";
        return false;
    }
    // The answer is a function that can fill in the dialog before it returns the result. It leaves
    // the queue before it runs, so a further input dialog opened from it would get the next
    // answer.
    auto answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer(dialog);
}

bool ScriptedDialogs::ShowClients(TClientsDlg& dialog)
{
    if (clientsAnswers.empty()) {
        ADD_FAILURE() << "unexpected clients dialog";
        return false;
    }
    auto answer = clientsAnswers.front();
    clientsAnswers.pop_front();
    return answer(dialog);
}

bool ScriptedDialogs::PrintDialog(QWidget*, QPrinter&)
{
    if (printAnswers.empty()) {
        ADD_FAILURE() << "unexpected print dialog";
        return false;
    }
    const bool answer = printAnswers.front();
    printAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::PrinterSetup(QWidget* parent, QPrinter& printer) { return PrintDialog(parent, printer); }
