#pragma once

#include <QString>

// The administrator rights that guard lifting a restriction, as the item commands need them. The program gives
// the one behind its preferences' parental lock; tests give a fake. Main thread.
class QVParentalLock {
public:
    enum class Answer { Granted, Refused, Unavailable };
    virtual ~QVParentalLock() = default;
    // Asks for the rights (the system may ask for a password). message: a readable text saying why, when Unavailable.
    virtual Answer authenticate(QString* message) = 0;
    // Gives the rights up again.
    virtual void deauthenticate() = 0;
};
