#pragma once

#include <QString>

#include <functional>

// Opening a document or an address with the desktop's own program goes through one hook, so
// that tests can see what would be opened without anything starting.

// verb: "open", or empty for the desktop's default action (mail addresses).
using OpenDocumentHook = std::function<bool(const QString &target, const QString &verb)>;

// Returns the previous hook; an empty hook restores the desktop's handling.
OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook);

bool OpenDocument(const QString &target, const QString &verb = QStringLiteral("open"));
