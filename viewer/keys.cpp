// The keyboard commands of the viewer: every key-down starts the tour's wait over, then the
// first matching row of the key table runs.
#include "viewer/form1.h"

void TForm1::show_help_picture() {
    Picture2.set_left(scale_width() / 2.0 - 325);
    Picture2.set_top(scale_height() / 2.0 - 145);
    Picture2.set_width(650);
    Picture2.set_height(290);
    Picture2.set_visible(true);
}

void TForm1::key_isle(std::int16_t& key_code) {
    light_params = {0, 0, 0, 0};
    tour_counter = 0;
    switch (key_code) {
        case VK_F1:
            show_help_picture();
            break;
        case VK_ESCAPE:
            if (Picture2.visible())
                viewer_teardown();
            else
                show_help_picture();
            break;
        case VK_F2:
            field_of_view = 120;
            sphere_scale = 0.00321f;
            full_redraw();
            break;
        case VK_F9:
            Picture2.set_visible(false);
            break;
        case VK_F10:
            viewer_teardown();
            break;
        case VK_HOME:
            sphere_scale = static_cast<float>(static_cast<double>(sphere_scale) * 1.1);
            if (sphere_scale > 9.99999f) sphere_scale = 9.99999f;
            quick_redraw();
            break;
        case VK_END:
            sphere_scale = static_cast<float>(static_cast<double>(sphere_scale) * 0.9);
            if (sphere_scale < 0.00321f) sphere_scale = 0.00321f;
            quick_redraw();
            break;
        case VK_NEXT:
            field_of_view += 3;
            if (field_of_view > 120) field_of_view = 120;
            full_redraw();
            break;
        case VK_PRIOR:
            field_of_view -= 3;
            if (field_of_view < 60) field_of_view = 60;
            full_redraw();
            break;
        case VK_DOWN:
            rotation_x = static_cast<float>(static_cast<double>(rotation_x) + 1);
            quick_redraw();
            break;
        case VK_UP:
            rotation_x = static_cast<float>(static_cast<double>(rotation_x) - 1);
            quick_redraw();
            break;
        case VK_RIGHT:
            rotation_y = static_cast<float>(static_cast<double>(rotation_y) + 1);
            quick_redraw();
            break;
        case VK_LEFT:
            rotation_y = static_cast<float>(static_cast<double>(rotation_y) - 1);
            quick_redraw();
            break;
        case VK_F3:
        case VK_F4:
        case VK_F5:
        case VK_F6:
        case VK_F7:
        case VK_F8:
            lighting_preset(key_code);
            break;
        default:
            break;
    }
}
