// The program's entry: the form runtime starts Main, then runs the message loop for as long
// as a form is loaded.
#include "platform/app.h"
#include "platform/forms.h"
#include "shell/ekran_koru_yordam.h"

int main(int argc, char** argv) {
    rt::App::init(argc, argv);
    rt::run_guarded(EkranKoruYordam::Main);
    rt::run_message_loop();
    return 0;
}
