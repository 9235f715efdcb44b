module example.com/many
