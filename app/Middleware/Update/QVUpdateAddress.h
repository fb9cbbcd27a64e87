#pragma once

#include <QString>

// Addresses of update files, and which addresses an update run may fetch at all.
namespace QVUpdateAddress {

// The base, one "/" and the file name; a base ending with "/" gets no second one ("https://h/u" and "https://h/u/"
// give the same address, and the "//" after the scheme stays).
QString join(const QString& base, const QString& fileName);

// The address with everything outside the URL character set percent-escaped as UTF-8 (escapes already there stay).
QString percentEscaped(const QString& address);

// Updates come over https only; plain http is allowed to the loopback host alone, for tests and the demo.
bool isAllowed(const QString& address);

// A base name from the update list that may become a file name and part of an address: letters, digits, space,
// ".", "_" and "-", not starting with "." and at most 100 characters.
bool isSafeName(const QString& name);

} // namespace QVUpdateAddress
