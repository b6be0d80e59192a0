/*
 * Finds the settings key for an item code and reads the text stored under it.
 */
#include "MainWindowTexts.h"

#include "SettingKeys.h"
#include "Settings.h"
#include "vocabulary.h"

// The code must have a keyed entry; release builds normally drop the assertion.
QString rememberedWording(const QString& code) {
    const WordingItem* entry = wordingItem(code);
    Q_ASSERT(entry && !entry->key.isEmpty());
    return ReadSetting(QString(), SettingKeys::WordingSection, entry->key, QString()).toString();
}
