#!/usr/bin/python3
# The reference for the screen-reader test: a small GTK 3 window holding the
# launcher's kinds of controls (a described picture, a check box, a push
# button, a link), the focus on the check box. What Orca says about it shows
# that the test's setup works before the launcher is judged.
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="GTK Reference")
window.connect("destroy", Gtk.main_quit)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
window.add(box)

poster = Gtk.Image.new_from_icon_name("image-x-generic", Gtk.IconSize.DIALOG)
poster.get_accessible().set_name("GTK Reference")
poster.get_accessible().set_description("A poster with a Download button and a check box.")
check = Gtk.CheckButton(label="Don't Show This !")
download = Gtk.Button(label="Download")
link = Gtk.LinkButton.new_with_label("http://www.example.com/", "Home page")
for widget in (check, download, link, poster):
    box.pack_start(widget, False, False, 0)

window.set_default_size(400, 200)
window.show_all()
check.grab_focus()
Gtk.main()
