// placeholder, replaced by the form runtime
