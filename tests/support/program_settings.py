"""Tovrin's settings file for end-to-end tests: values written before the program starts."""
import configparser
import os


def settings_path():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "Tovrin", "Tovrin.conf")


def write_settings(values):
    """Sets `values` (strings, as the file holds them) in the [General] group, keeping the rest."""
    config = configparser.ConfigParser(interpolation=None)
    config.optionxform = str
    config.read(settings_path())
    if not config.has_section("General"):
        config.add_section("General")
    for key, value in values.items():
        config.set("General", key, value)
    os.makedirs(os.path.dirname(settings_path()), exist_ok=True)
    with open(settings_path(), "w") as file:
        config.write(file, space_around_delimiters=False)
