#pragma once

#include <QString>

// The item codes (a ModItems row's Note, its control's name) that the program
// treats apart from their kind.

// The two position markers: shapes where the receiver's and the sender's names
// are chosen. They have no font and no hidden state of their own.
inline const QString ReceiverMarkerCode = QStringLiteral("QTXZSJR");
inline const QString SenderMarkerCode = QStringLiteral("QTXZFJR");
// The copyright item: the card leaves its edit hidden, and the designer cannot hide it.
inline const QString CopyRightCode = QStringLiteral("QTCopyRight");

// Whether code is one of the two position markers. Codes are compared as stored;
// the designer finds the marker shapes among its controls with letter case ignored.
inline bool isMarkerCode(const QString& code, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    return code.compare(ReceiverMarkerCode, cs) == 0 || code.compare(SenderMarkerCode, cs) == 0;
}
