#pragma once

#include <QStringList>

#include <string>

// Binds the platform's file and folder choosers to QFileDialog, on the user-interface thread.
void InstallQtFileChooserHook();

// Paths as the chooser requests and answers carry them: the file system's own bytes.
std::string ChooserPathBytes(const QString &path);
QString ChooserPathText(const std::string &bytes);

// The chooser filter "Description|pattern;pattern|...|" as QFileDialog name filters.
QStringList ChooserNameFilters(const std::string &filter);
