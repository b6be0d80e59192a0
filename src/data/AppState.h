#pragma once

#include <QSizeF>
#include <QString>

// What the windows share without passing it around. Plain process-wide values,
// zero, empty or false until set.

struct TSystemInfomation {
    QString AppPath; // the program folder, ending in '/'
};
inline TSystemInfomation SystemInfomation;

// True when the templates are on SQL Server rather than in the database file.
inline bool SqlServerMode = false;

// The template the main window shows and prints.
struct TActiveTemplate {
    int TabID = 0;
    int Left = 0; // whole-print offsets, print units
    int Top = 0;
    double Zoom = 0.0;
    QString sDefPrinter;
    bool HV = false;   // print in landscape
    QSizeF CardSizeMm; // the card as it is seen, width × height; the paper of its jobs
    // A standard paper the cards are fed on, the card at its top-left corner (a media name); empty: the
    // card's own size.
    QString Sheet = QString();
};
inline TActiveTemplate ActiveTemplate;

// Background of item controls, a Windows colour value $00BBGGRR.
inline quint32 ItemBackColor = 0;
inline constexpr quint32 MainItemBackColor = 0xFFFFFF;
inline constexpr quint32 DesignerItemBackColor = 0xF3B1A0;

// Raised while the designer saves a template.
inline bool SavingTemplate = false;

// The guest list of the program folder, one name per line.
inline const QString GuestListFileName = QStringLiteral("受邀亲友资料列表.txt");
// Where closing keeps the window's list when another program changed the list file and the user
// keeps that one.
inline const QString GuestListKeptCopyName = QStringLiteral("受邀亲友资料列表（本窗口）.txt");

// The program folder: the executable's folder, unless "--home DIR" or the
// environment variable QINGJIAN_HOME names another. Always ends in '/'.
QString programFolder();
void setProgramFolderOverride(const QString& folder);

// Back to the values the program starts with.
void resetSharedState();
