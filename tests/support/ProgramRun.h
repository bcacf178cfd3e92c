#pragma once

#include <QString>
#include <QStringList>

// Runs a program in a folder to its end, two minutes at most, its output and errors merged. False with
// the program and its output in error; output, when given, takes the output.
bool RunProgram(const QString& program, const QStringList& arguments, const QString& folder, QString& error,
                QString* output = nullptr);
