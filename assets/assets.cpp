#include "assets/assets.h"

#define TELVARA_ASSET(name)                                                         \
    extern "C" const unsigned char telvara_asset_##name##_begin[];                  \
    extern "C" const unsigned char telvara_asset_##name##_end[];                    \
    Blob name() {                                                                   \
        return {telvara_asset_##name##_begin,                                       \
                static_cast<std::size_t>(telvara_asset_##name##_end -               \
                                         telvara_asset_##name##_begin)};            \
    }

namespace assets {
TELVARA_ASSET(foto_buyuk)
TELVARA_ASSET(foto_kucuk)
TELVARA_ASSET(foto_orta_mesaj)
TELVARA_ASSET(foto_dusuk_mesaj)
TELVARA_ASSET(help_picture)
TELVARA_ASSET(icon)
}  // namespace assets
