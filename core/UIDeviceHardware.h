#pragma once
// Which device model the application runs on: the machine identifier the platform reports
// and its marketing name from a table of the models of the time.

#include <QString>

class UIDeviceHardware {
public:
    // The machine identifier ("iPhone10,3"; the kernel's value on a desktop).
    static QString platform();
    // The marketing name of the identifier, or the identifier itself when the table does not
    // know it (a newer model, a simulator).
    static QString platformString();
    // platformString cut before its first "(": "iPad Air (WiFi/Cellular)" is "iPad Air".
    static QString platformStringSimple();

    // The table's answers for any identifier (the operations above use the device's own).
    static QString platformStringForMachine(const QString& machine);
    static QString simpleName(const QString& name);
    // Number of rows in the table.
    static int tableSize();
};
