// placeholder, replaced by the viewer form
