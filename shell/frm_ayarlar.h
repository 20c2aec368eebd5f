// FrmAyarlar, the configure dialog: the program has no settings, so it shows the key legend.
#pragma once

#include "platform/forms.h"

class TFrmAyarlar : public rt::Form {
public:
    TFrmAyarlar();
    rt::PictureBox Picture1;
};

extern TFrmAyarlar FrmAyarlar;
