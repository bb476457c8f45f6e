# The compiled part, which pyproject.toml cannot describe: cffi builds
# zovik._native from zovik_build.py.
from setuptools import setup

setup(cffi_modules=["zovik_build.py:ffibuilder"])
