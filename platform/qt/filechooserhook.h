#pragma once

#include <QStringList>

#include <string>

// Binds the platform's file and folder choosers to QFileDialog, on the user-interface thread.
void InstallQtFileChooserHook();

// The chooser filter "Description|pattern;pattern|...|" as QFileDialog name filters.
QStringList ChooserNameFilters(const std::string &filter);
