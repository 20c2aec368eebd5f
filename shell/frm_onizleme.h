// FrmÖnizleme, the preview: a hidden form whose picture box, carrying the title card, is made
// a child of the screen-saver host's preview window and sized to it. A watch timer unloads the
// form when that window is gone or the card was taken out of it.
#pragma once

#include "platform/forms.h"

class TFrmÖnizleme : public rt::Form {
public:
    TFrmÖnizleme();
    rt::PictureBox Picture1;
    rt::Label Label1_0, Label1_1, Label1_2, Label1_3, Label1_4, Label1_5;
    rt::Timer Timer1;

    void Form_Load() override;
    void Form_Unload(std::int16_t& cancel) override;
    void Timer1_Timer();
};

extern TFrmÖnizleme FrmÖnizleme;
