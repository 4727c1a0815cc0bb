"""Word lists and templates behind tools/gen-tables.

Every phrase is an (English, Chinese) pair, so a row built from them has a
Chinese text that translates its English text.  The modules hold data and
small builders only; gen-tables decides row order, numbering and sizes.
"""
