// A source folder that the layer table does not list.
