#include "catalogue/settings_row.h"

namespace catalogue {

int ReadOrAddSettingsRow(Config& config) {
    config.Clear();
    config.CON.TOPE = kDefaultLimit;
    if (config.Records() == 0) {
        config.Add();  // whatever its outcome: the caller goes on with the default
        return kDefaultLimit;
    }
    config.Set();
    config.Next();
    return config.CON.TOPE;
}

}  // namespace catalogue
